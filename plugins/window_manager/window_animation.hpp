#pragma once
// Moves and resizes a top-level window in small steps on a GLib timer.
#include <gtk/gtk.h>

#include <functional>

namespace narvo::plugins {

struct WindowBounds {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Where the window is now: the outer (frame) origin, as gtk_window_move takes it, and the
// size as gtk_window_resize takes it.
WindowBounds currentBounds(GtkWindow* window);

// One move/resize towards a target over about 200 ms. Does not own the window: the owner
// cancels it before the window goes away. onDone runs once, when the last step is applied
// or when the animation is cancelled, and may destroy this object. Main loop only.
class WindowAnimation {
 public:
  WindowAnimation(GtkWindow* window, WindowBounds target, bool move, bool resize,
                  std::function<void()> onDone);
  ~WindowAnimation();
  WindowAnimation(const WindowAnimation&) = delete;
  WindowAnimation& operator=(const WindowAnimation&) = delete;

  // Stops at the current step and calls onDone.
  void cancel();

 private:
  static gboolean onTick(gpointer self);
  void apply(const WindowBounds& b);
  void finish();

  GtkWindow* window_;
  WindowBounds from_;
  WindowBounds to_;
  bool move_;
  bool resize_;
  int step_ = 0;
  guint timer_ = 0;
  std::function<void()> onDone_;
};

}  // namespace narvo::plugins
