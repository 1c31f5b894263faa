/*
 * Shows or hides a short message as an icon and text on a dark pill, fading in when the text is
 * new. Setting a message updates both labels, shows the widget and, if needed, starts a ticker
 * that raises the opacity frame by frame; setting none stops the ticker and hides the pill.
 */
#include "app/playback/ui/player_message_toast.hpp"

#include <algorithm>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/playback/ui/player_overlays.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::playback {

PlayerMessageToast::PlayerMessageToast() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  set_name("player_mensagem");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  styleIcon(icone_, "", 20);
  ui_kit::estiloProprio(icone_, "color: #FFFFFF;");
  ui_kit::estiloDoTexto(texto_, ui_kit::branco(1), 14, 700);
  pilula_.set_spacing(core::scaledPx(10));
  int mv = core::scaledPx(12), mh = core::scaledPx(20);
  pilula_.set_margin_top(mv);
  pilula_.set_margin_bottom(mv);
  pilula_.set_margin_start(mh);
  pilula_.set_margin_end(mh);
  pilula_.pack_start(icone_, Gtk::PACK_SHRINK);
  pilula_.pack_start(texto_, Gtk::PACK_SHRINK);
  pack_start(pilula_, Gtk::PACK_SHRINK);
  pilula_.show_all();
  // Set after the pill's own children are shown, so a parent's show_all() cannot bring up an empty
  // toast.
  set_no_show_all(true);
}

void PlayerMessageToast::setMessage(const std::optional<PlayerToastMessage>& message) {
  if (!message) {
    tique_.stop();
    hide();
    texto_.set_text("");
    return;
  }
  // Read before the label and visibility change below, or the comparison would see the new state.
  // The same text with another icon swaps the icon without a new fade.
  bool novo = !get_visible() || message->text != texto_.get_text();
  ui_kit::mostrarIcone(icone_, message->icon);
  texto_.set_text(message->text);
  show();
  if (!novo) return;
  tique_.start([this](gint64 us) {
    // The fade is linear: 70000 µs gives 0.5, and anything from 140000 µs on gives 1, which makes
    // the callback return false.
    double t = std::min(1.0, us / 140000.0);
    opacidade_ = t;
    set_opacity(opacidade_);
    return t < 1.0;
  });
}

bool PlayerMessageToast::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double w = get_allocated_width(), h = get_allocated_height(), s = core::currentUiScale();
  cr->save();
  ui_kit::caminhoArredondado(cr, 0.5, 0.5, w - 1, h - 1, 24 * s);
  cr->set_source_rgba(0, 0, 0, 0.72);
  cr->fill_preserve();
  cr->set_source_rgba(1, 1, 1, 0.14);
  cr->set_line_width(1);
  cr->stroke();
  cr->restore();
  return Gtk::Box::on_draw(cr);
}

}  // namespace narvo::playback
