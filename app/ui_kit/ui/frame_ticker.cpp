#include "app/ui_kit/ui/frame_ticker.hpp"

#include <utility>

namespace narvo::ui_kit {

void afterFrame(Gtk::Widget& widget, std::function<void()> acao) {
  struct Pendente {
    std::function<void()> acao;
    bool primeiro = true;
  };
  auto tique = [](GtkWidget*, GdkFrameClock*, gpointer dados) -> gboolean {
    auto* p = static_cast<Pendente*>(dados);
    if (std::exchange(p->primeiro, false)) return G_SOURCE_CONTINUE;
    auto acao = std::move(p->acao);
    if (acao) acao();
    return G_SOURCE_REMOVE;
  };
  gtk_widget_add_tick_callback(widget.gobj(), tique, new Pendente{std::move(acao)},
                               [](gpointer dados) { delete static_cast<Pendente*>(dados); });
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

gboolean FrameTicker::onFrame(GtkWidget*, GdkFrameClock* relogio, gpointer dados) {
  auto* self = static_cast<FrameTicker*>(dados);
  const guint este = self->id_;
  const gint64 agora = gdk_frame_clock_get_frame_time(relogio);
  if (self->startTime_ < 0) self->startTime_ = agora;
  // The step may stop or restart the run; a restarted run has its own callback.
  Step step = self->step_;
  const bool continuar = step(agora - self->startTime_);
  if (self->id_ != este) return G_SOURCE_REMOVE;
  if (continuar) return G_SOURCE_CONTINUE;
  self->id_ = 0;
  return G_SOURCE_REMOVE;
}

}  // namespace narvo::ui_kit
