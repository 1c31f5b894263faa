#pragma once
// Saves what a window shows as PNG, for looking at screens under Xvfb; encodes test pictures.
#include <gtk/gtk.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace narvo::test {

// The widget's window area as drawn now; false when it is not realised or cannot be read.
bool saveWidgetScreenshot(GtkWidget* widget, const std::filesystem::path& png);
// The whole X screen (root window).
bool saveScreenScreenshot(const std::filesystem::path& png);
// The colour of one pixel of the root window, for assertions on what is drawn.
bool screenPixel(int x, int y, guint8& r, guint8& g, guint8& b);

// How many distinct colours the root window shows in a rectangle (screen coordinates), as it is
// now: nothing is drawn first. Counting stops at `cap`; 0 when it cannot be read.
std::size_t screenColours(int x, int y, int width, int height, std::size_t cap = 64);

// The picture encoded by gdk-pixbuf ("png" or "jpeg"); empty when encoding fails.
std::string encodedPixbuf(GdkPixbuf* pixbuf, const char* type = "png");
// A picture of one colour (0xRRGGBBAA, alpha ignored), encoded.
std::string solidImage(int width, int height, guint32 rgba, const char* type = "png");

}  // namespace narvo::test
