/*
 * Captures what GTK and the X server show, and builds small images for tests. The capture
 * functions first let pending drawing finish, then read pixels from a window or the root window,
 * and report failure through their return value. The image helpers work in memory and need no
 * window.
 */
#include "tests/support/screenshot.hpp"

#include <gdk/gdkx.h>

#include <algorithm>
#include <unordered_set>

namespace narvo::test {

namespace {
// Takes ownership of the pixbuf and releases it after saving. A null one, from a failed capture,
// gives false.
bool savePixbuf(GdkPixbuf* pixbuf, const std::filesystem::path& png) {
  if (!pixbuf) return false;
  if (png.has_parent_path()) std::filesystem::create_directories(png.parent_path());
  gboolean ok = gdk_pixbuf_save(pixbuf, png.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  return ok;
}
// Bounded: under a playing video there is always something pending.
void flushDrawing() {
  gdk_display_sync(gdk_display_get_default());
  // The clock is in microseconds, so this allows half a second.
  const gint64 fim = g_get_monotonic_time() + 500 * 1000;
  while (gtk_events_pending() && g_get_monotonic_time() < fim) gtk_main_iteration_do(FALSE);
}
}  // namespace

bool saveWidgetScreenshot(GtkWidget* widget, const std::filesystem::path& png) {
  GdkWindow* window = gtk_widget_get_window(widget);
  // A widget has no window until it is realized.
  if (!window) return false;
  flushDrawing();
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  return savePixbuf(gdk_pixbuf_get_from_window(window, a.x, a.y, a.width, a.height), png);
}

bool saveScreenScreenshot(const std::filesystem::path& png) {
  flushDrawing();
  GdkWindow* root = gdk_get_default_root_window();
  return savePixbuf(
      gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root)), png);
}

bool screenPixel(int x, int y, guint8& r, guint8& g, guint8& b) {
  flushDrawing();
  GdkPixbuf* p = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (!p) return false;
  // One pixel was fetched, so its red, green and blue are the first three bytes.
  const guchar* px = gdk_pixbuf_get_pixels(p);
  r = px[0], g = px[1], b = px[2];
  g_object_unref(p);
  return true;
}

// Counts the distinct colours in a rectangle and stops at cap, so a busy area costs no more than
// needed.
std::size_t screenColours(int x, int y, int width, int height, std::size_t cap) {
  if (width <= 0 || height <= 0) return 0;
  // Straight from the server on GDK's own connection, so it follows what GTK has drawn; the
  // pixbuf path fetches the whole root window for any rectangle.
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  if (!gdkDisplay || !GDK_IS_X11_DISPLAY(gdkDisplay)) return 0;
  Display* display = gdk_x11_display_get_xdisplay(gdkDisplay);
  const int screenW = DisplayWidth(display, DefaultScreen(display)), screenH = DisplayHeight(display, DefaultScreen(display));
  // Clips to the screen, because XGetImage fails for a rectangle that reaches outside it. An x of
  // -10 with a width of 50 becomes x0 = 0 and w = 40.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int w = std::min(x + width, screenW) - x0, h = std::min(y + height, screenH) - y0;
  if (w <= 0 || h <= 0) return 0;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x0, y0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  if (!image) return 0;
  std::unordered_set<unsigned long> seen;
  for (int row = 0; row < h && seen.size() < cap; ++row)
    for (int col = 0; col < w && seen.size() < cap; ++col) seen.insert(XGetPixel(image, col, row) & 0xFFFFFFul);
  XDestroyImage(image);
  return seen.size();
}

// Leaves the pixbuf to the caller, unlike savePixbuf, and returns an empty string when encoding
// fails.
std::string encodedPixbuf(GdkPixbuf* pixbuf, const char* type) {
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr)) return {};
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

// The pixbuf has no alpha channel, so the lowest byte of rgba has no effect: 0xFF000000 and
// 0xFF0000FF both give red.
std::string solidImage(int width, int height, guint32 rgba, const char* type) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, rgba);
  std::string bytes = encodedPixbuf(pixbuf, type);
  g_object_unref(pixbuf);
  return bytes;
}

}  // namespace narvo::test
