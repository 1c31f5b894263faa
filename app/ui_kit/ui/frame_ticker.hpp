#pragma once
// Frame-clock animation driver for hand-drawn widgets: runs a step on every frame the widget's
// clock paints, with the time since the first of them.
#include <gtkmm/widget.h>

#include <functional>

namespace narvo::ui_kit {

// The priority of work an event handler queues for after it has returned: ahead of the next
// frame. GLib's default idle priority sits below GTK's redraws, and frames slower than the
// refresh (software GL composites the whole window) come back to back while anything animates,
// so an idle there can wait as long as a spinner turns.
inline constexpr int kAfterEventPriority = G_PRIORITY_HIGH_IDLE + 10;

// Runs `action` once, after the frame being drawn now is on screen (on the next frame's tick);
// never once `widget` is gone. The widget must be mapped for its clock to tick.
void afterFrame(Gtk::Widget& widget, std::function<void()> action);

// Owned by the widget it drives (a member), so it never outlives it. Main thread.
class FrameTicker {
 public:
  // Microseconds since the first frame after start(); answering false ends the run.
  using Step = std::function<bool(gint64 elapsedUs)>;

  explicit FrameTicker(Gtk::Widget& widget) : widget_(widget) {}
  ~FrameTicker() { stop(); }
  FrameTicker(const FrameTicker&) = delete;
  FrameTicker& operator=(const FrameTicker&) = delete;

  // Starts a run from 0; a run in progress is replaced.
  void start(Step step);
  void stop();
  bool running() const { return id_ != 0; }

 private:
  static gboolean onFrame(GtkWidget*, GdkFrameClock* clock, gpointer data);

  Gtk::Widget& widget_;
  Step step_;
  guint id_ = 0;
  gint64 startTime_ = -1;
};

}  // namespace narvo::ui_kit
