#include "app/ui_kit/ui/frame_ticker.hpp"

#include <utility>

namespace narvo::ui_kit {

void afterFrame(Gtk::Widget& widget, std::function<void()> action) {
  struct Pending {
    std::function<void()> action;
    bool first = true;
  };
  auto tick = [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
    auto* p = static_cast<Pending*>(data);
    if (std::exchange(p->first, false)) return G_SOURCE_CONTINUE;
    auto action = std::move(p->action);
    if (action) action();
    return G_SOURCE_REMOVE;
  };
  gtk_widget_add_tick_callback(widget.gobj(), tick, new Pending{std::move(action)},
                               [](gpointer data) { delete static_cast<Pending*>(data); });
}

void FrameTicker::start(Step step) {
  stop();
  step_ = std::move(step);
  startTime_ = -1;
  id_ = gtk_widget_add_tick_callback(widget_.gobj(), &FrameTicker::onFrame, this, nullptr);
}

void FrameTicker::stop() {
  if (!id_) return;
  // While the widget is being destroyed its GTK object (and the callback with it) may be gone.
  if (widget_.gobj()) gtk_widget_remove_tick_callback(widget_.gobj(), id_);
  id_ = 0;
}

gboolean FrameTicker::onFrame(GtkWidget*, GdkFrameClock* clock, gpointer data) {
  auto* self = static_cast<FrameTicker*>(data);
  const guint runId = self->id_;
  const gint64 now = gdk_frame_clock_get_frame_time(clock);
  if (self->startTime_ < 0) self->startTime_ = now;
  // The step may stop or restart the run; a restarted run has its own callback.
  Step step = self->step_;
  const bool keepGoing = step(now - self->startTime_);
  if (self->id_ != runId) return G_SOURCE_REMOVE;
  if (keepGoing) return G_SOURCE_CONTINUE;
  self->id_ = 0;
  return G_SOURCE_REMOVE;
}

}  // namespace narvo::ui_kit
