/*
 * Shows the start-up screen and fades it in on the widget's frame clock. on_map registers a tick
 * callback that sets the opacity through opacidadeDaEntrada until the duration has passed. tique_
 * is the id of the running callback, or 0, and inicioDaEntrada_ is negative until the first tick.
 */
#include "app/shell/ui/tela_de_abertura.hpp"

#include <algorithm>

#include "app/ui_kit/rolagem_suave.hpp"

namespace narvo::shell {

// Progress is clamped before the curve, so times past the end stay at 1; half the duration gives t
// = 0.5.
double opacidadeDaEntrada(std::chrono::microseconds decorrido) {
  const double t = std::clamp(double(decorrido.count()) /
                                  std::chrono::duration_cast<std::chrono::microseconds>(kDuracaoDaEntradaDaAbertura).count(),
                              0.0, 1.0);
  return std::clamp(ui_kit::curvaDaRolagem.transformar(t), 0.0, 1.0);
}

TelaDeAbertura::TelaDeAbertura()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), indicador_(Gtk::manage(new Gtk::Spinner())), moldura_(indicador_, false) {
  set_name("tela-de-abertura");
  indicador_->set_name("indicador-da-abertura");
  indicador_->start();
  pack_start(barra_, Gtk::PACK_SHRINK);
  pack_start(moldura_, Gtk::PACK_EXPAND_WIDGET);
  set_opacity(0.0);
  show_all_children();
}

TelaDeAbertura::~TelaDeAbertura() = default;

void TelaDeAbertura::on_unmap() {
  // Hidden in the middle of the fade: the next display shows it at once.
  if (tique_) {
    gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tique_);
    tique_ = 0;
    set_opacity(1.0);
  }
  Gtk::Box::on_unmap();
}

void TelaDeAbertura::on_map() {
  Gtk::Box::on_map();
  if (tique_ || inicioDaEntrada_ >= 0) return;  // only the first display fades in
  tique_ = gtk_widget_add_tick_callback(GTK_WIDGET(gobj()), +[](GtkWidget*, GdkFrameClock* relogio, gpointer dados) -> gboolean {
    auto* tela = static_cast<TelaDeAbertura*>(dados);
    const gint64 agora = gdk_frame_clock_get_frame_time(relogio);
    // Counting from the first frame, not from mapping, makes the fade start at zero.
    if (tela->inicioDaEntrada_ < 0) tela->inicioDaEntrada_ = agora;
    const auto decorrido = std::chrono::microseconds(agora - tela->inicioDaEntrada_);
    tela->set_opacity(opacidadeDaEntrada(decorrido));
    if (decorrido < kDuracaoDaEntradaDaAbertura) return G_SOURCE_CONTINUE;
    // Returning G_SOURCE_REMOVE ends the callback, so the id is cleared to keep on_unmap from
    // removing it again.
    tela->tique_ = 0;
    return G_SOURCE_REMOVE;
  }, this, nullptr);
}

}  // namespace narvo::shell
