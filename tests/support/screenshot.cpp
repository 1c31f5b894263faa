#include "tests/support/screenshot.hpp"

#include <unordered_set>

namespace narvo::test {

namespace {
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
  const gint64 fim = g_get_monotonic_time() + 500 * 1000;
  while (gtk_events_pending() && g_get_monotonic_time() < fim) gtk_main_iteration_do(FALSE);
}
}  // namespace

bool saveWidgetScreenshot(GtkWidget* widget, const std::filesystem::path& png) {
  GdkWindow* window = gtk_widget_get_window(widget);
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
  const guchar* px = gdk_pixbuf_get_pixels(p);
  r = px[0], g = px[1], b = px[2];
  g_object_unref(p);
  return true;
}

std::size_t screenColours(int x, int y, int width, int height, std::size_t cap) {
  if (width <= 0 || height <= 0) return 0;
  GdkPixbuf* p = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
  if (!p) return 0;
  const guchar* pixels = gdk_pixbuf_get_pixels(p);
  const int stride = gdk_pixbuf_get_rowstride(p), channels = gdk_pixbuf_get_n_channels(p);
  std::unordered_set<guint32> seen;
  for (int row = 0; row < height && seen.size() < cap; ++row)
    for (int col = 0; col < width && seen.size() < cap; ++col) {
      const guchar* px = pixels + row * stride + col * channels;
      seen.insert(guint32(px[0]) << 16 | guint32(px[1]) << 8 | px[2]);
    }
  g_object_unref(p);
  return seen.size();
}

std::string encodedPixbuf(GdkPixbuf* pixbuf, const char* type) {
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr)) return {};
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

std::string solidImage(int width, int height, guint32 rgba, const char* type) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, rgba);
  std::string bytes = encodedPixbuf(pixbuf, type);
  g_object_unref(pixbuf);
  return bytes;
}

}  // namespace narvo::test
