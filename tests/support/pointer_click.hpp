#pragma once
// Clicks a widget's middle with the real pointer (xdotool), as a user would, and lets the loop
// answer. Window tests under Xvfb.
#include <gtest/gtest.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/main_loop.hpp"

namespace narvo::test {

inline void clickWidget(Gtk::Window& window, Gtk::Widget& widget, int button = 1,
                        std::chrono::milliseconds settle = std::chrono::milliseconds(200)) {
  // A widget shown a moment ago has no place on screen until the next layout.
  ASSERT_TRUE(runMainLoopUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; },
                               std::chrono::seconds(5)))
      << widget.get_name() << " never got a place on screen";
  runMainLoopFor(std::chrono::milliseconds(50));
  int ox = 0, oy = 0, tx = 0, ty = 0;
  window.get_window()->get_origin(ox, oy);
  ASSERT_TRUE(widget.translate_coordinates(window, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2,
                                           tx, ty));
  const std::string command = "xdotool mousemove " + std::to_string(ox + tx) + " " + std::to_string(oy + ty) +
                              " click " + std::to_string(button);
  ASSERT_EQ(std::system(command.c_str()), 0);
  runMainLoopFor(settle);
}

}  // namespace narvo::test
