/*
 * Steps a window from its present bounds to a target on a repeating timer. Each tick applies eased
 * bounds between the two, and the last applies the target exactly. Completion and cancelling both
 * end in finish(), which stops the timer and runs the callback.
 */
#include "plugins/window_manager/window_animation.hpp"

#include <cmath>

namespace narvo::plugins {

namespace {
constexpr int kSteps = 10;
constexpr guint kStepMs = 20;

int lerp(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }
}  // namespace

WindowBounds currentBounds(GtkWindow* window) {
  WindowBounds b;
  gtk_window_get_position(window, &b.x, &b.y);
  gtk_window_get_size(window, &b.width, &b.height);
  return b;
}

WindowAnimation::WindowAnimation(GtkWindow* window, WindowBounds target, bool move, bool resize,
                                 std::function<void()> onDone)
    : window_(window), from_(currentBounds(window)), to_(target), move_(move), resize_(resize),
      onDone_(std::move(onDone)) {
  timer_ = g_timeout_add(kStepMs, onTick, this);
}

WindowAnimation::~WindowAnimation() {
  if (timer_) g_source_remove(timer_);
}

void WindowAnimation::cancel() { finish(); }

gboolean WindowAnimation::onTick(gpointer self) {
  auto* a = static_cast<WindowAnimation*>(self);
  ++a->step_;
  if (a->step_ >= kSteps) {
    a->apply(a->to_);
    // The return value removes this source, so finish() must not remove it too.
    a->timer_ = 0;
    a->finish();  // may delete a
    return G_SOURCE_REMOVE;
  }
  // Ease in and out, so the window does not start or stop with a jolt.
  double t = static_cast<double>(a->step_) / kSteps;
  // Step 1 of 10 gives t = 0.1, eased to 0.028; between 100 and 200 that is 103 after rounding.
  t = t * t * (3 - 2 * t);
  a->apply({lerp(a->from_.x, a->to_.x, t), lerp(a->from_.y, a->to_.y, t),
            lerp(a->from_.width, a->to_.width, t), lerp(a->from_.height, a->to_.height, t)});
  return G_SOURCE_CONTINUE;
}

void WindowAnimation::apply(const WindowBounds& b) {
  if (move_) gtk_window_move(window_, b.x, b.y);
  if (resize_) gtk_window_resize(window_, b.width, b.height);
}

void WindowAnimation::finish() {
  if (timer_) {
    g_source_remove(timer_);
    timer_ = 0;
  }
  // The callback may delete this object, so it runs from a local and no member is touched
  // afterwards.
  if (auto done = std::move(onDone_)) {
    onDone_ = nullptr;
    done();
  }
}

}  // namespace narvo::plugins
