// Test entry shared by every suite: pinned locale and zone; GTK when a display is present.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  testing::InitGoogleTest(&argc, argv);
  if (std::getenv("DISPLAY")) gtk_init_check(&argc, &argv);
  return RUN_ALL_TESTS();
}
