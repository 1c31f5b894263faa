/*
 * Lays out the live player's control bar and its volume slider, both of which only report what the
 * user does. Clicks and drags go out through the callbacks in acoes_, and the owner answers with
 * definir, which sets the icons, the tooltips and the slider to the real state. Nothing on the bar
 * changes by itself in between, so a callback that is not followed by definir leaves the old state
 * on show.
 */
#include "app/browse/ui/barra_do_player_ao_vivo.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/browse/programa_ao_vivo.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using M = l10n::GeneratedMessages;

namespace {

ui_kit::IconButtonOptions botaoDaBarra(const std::string& icone, const std::string& dica, std::function<void()> acao) {
  ui_kit::IconButtonOptions o;
  o.icon = icone;
  o.tooltip = dica;
  o.onPressed = std::move(acao);
  o.size = 40;
  o.iconSize = 26;
  o.iconColor = ui_kit::branco(1);
  return o;
}

// Runs the callback the bar holds at the time of the click.
std::function<void()> chamarDaBarra(const std::function<void()>& f) {
  // Holds a reference and not a copy, so the function passed in must outlive the button. The bar
  // meets this by passing fields of its own acoes_, which is why acoes_ has to be initialised
  // before the buttons.
  return [&f] {
    if (f) f();
  };
}

std::string dicaDoMudo(bool mudo) {
  return (mudo ? l10n::localizedOr(&M::unmuteAction, "Ativar o som") : l10n::localizedOr(&M::muteAction, "Silenciar")) +
         "   M";
}

}  // namespace

BarraDoPlayerAoVivo::BarraDoPlayerAoVivo(bool mudo, double volume, bool tocando, AcoesDaBarraAoVivo acoes)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      acoes_(std::move(acoes)),
      tocar_(botaoDaBarra("pause", "", chamarDaBarra(acoes_.aoTocarOuPausar))),
      anterior_(botaoDaBarra("skip_previous", l10n::localizedOr(&M::previousAction, "Anterior") + "   PgDn",
                             chamarDaBarra(acoes_.aoAnterior))),
      proximo_(botaoDaBarra("skip_next", l10n::localizedOr(&M::nextAction, "Próximo") + "   PgUp",
                            chamarDaBarra(acoes_.aoProximo))),
      mudo_(botaoDaBarra("volume_up", "", chamarDaBarra(acoes_.aoAlternarMudo))),
      slider_([this](double v) {
        if (acoes_.aoMudarVolume) acoes_.aoMudarVolume(v);
      }),
      telaCheia_(botaoDaBarra("fullscreen", l10n::localizedOr(&M::fullscreenAction, "Tela cheia") + "   F",
                              chamarDaBarra(acoes_.aoTelaCheia))) {
  get_style_context()->add_class("nv-barra-do-player-ao-vivo");
  set_app_paintable(true);
  set_spacing(core::scaledPx(2));
  const int m = core::scaledPx(12);
  for (auto* b : {&tocar_, &anterior_, &proximo_}) pack_start(*b, Gtk::PACK_SHRINK);
  mudo_.set_margin_start(core::scaledPx(6));
  pack_start(mudo_, Gtk::PACK_SHRINK);
  slider_.set_margin_start(core::scaledPx(4));
  pack_start(slider_, Gtk::PACK_SHRINK);
  pack_end(telaCheia_, Gtk::PACK_SHRINK);
  // The gradient needs room above the buttons.
  for (auto* w : std::initializer_list<Gtk::Widget*>{&tocar_, &anterior_, &proximo_, &mudo_, &slider_, &telaCheia_}) {
    w->set_valign(Gtk::ALIGN_END);
    w->set_margin_bottom(core::scaledPx(8));
  }
  tocar_.set_margin_start(m);
  telaCheia_.set_margin_end(m);
  set_size_request(-1, core::scaledPx(72));
  show_all();
  // Replaces the provisional icons and the empty tooltips the buttons were created with.
  definir(mudo, volume, tocando);
}

void BarraDoPlayerAoVivo::definir(bool mudo, double volume, bool tocando) {
  iconeDeTocar_ = tocando ? "pause" : "play_arrow";
  tocar_.definirIcone(iconeDeTocar_, tocando ? l10n::localizedOr(&M::pauseAction, "Pausar")
                                             : l10n::localizedOr(&M::playAction, "Reproduzir"));
  // Volume 0 shows the crossed-out icon even when not muted, while the tooltip follows the mute
  // flag alone.
  iconeDoMudo_ = !mudo && volume > 0 ? "volume_up" : "volume_off";
  mudo_.definirIcone(iconeDoMudo_, dicaDoMudo(mudo));
  // Muting only draws the slider at 0. definirValor does not call aoMudar_, so the stored volume
  // is not overwritten and no loop arises.
  slider_.definirValor(mudo ? 0.0 : volume);
}

bool BarraDoPlayerAoVivo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double h = get_allocated_height();
  // Runs from the bottom edge, 80 % black, to a transparent top. It is painted before the base
  // class draws the children, or it would darken the buttons.
  auto g = Cairo::LinearGradient::create(0, h, 0, 0);
  g->add_color_stop_rgba(0, 0, 0, 0, 0.8);
  g->add_color_stop_rgba(1, 0, 0, 0, 0);
  cr->set_source(g);
  cr->paint();
  return Gtk::Box::on_draw(cr);
}

namespace {

constexpr double kLarguraDoSlider = 100;
constexpr double kTrilho = 3;
constexpr double kBotao = 12;

}  // namespace

SliderDeVolumeAoVivo::SliderDeVolumeAoVivo(std::function<void(double)> aoMudar) : aoMudar_(std::move(aoMudar)) {
  // An event box without a visible window paints no background, so the bar's gradient shows behind
  // the slider.
  set_visible_window(false);
  set_above_child(true);  // the drawing area's own window would take the clicks
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  desenho_.set_size_request(core::scaledPx(kLarguraDoSlider), core::scaledPx(28));
  desenho_.signal_draw().connect(sigc::mem_fun(*this, &SliderDeVolumeAoVivo::desenhar));
  set_valign(Gtk::ALIGN_CENTER);
  add(desenho_);
  desenho_.show();
}

void SliderDeVolumeAoVivo::definirValor(double valor) {
  valor = std::clamp(valor, 0.0, 1.0);
  if (valor == valor_) return;
  valor_ = valor;
  desenho_.queue_draw();
}

// Leaves half a knob free at each end, as desenhar does, so the knob lands under the pointer. At
// scale 1 and width 100 the track runs from 6 to 94: x = 50 gives 44 / 88 = 0.5. The floor of 1
// avoids dividing by zero in a tiny allocation.
double SliderDeVolumeAoVivo::valorEm(double x) const {
  const double margem = core::scaled(kBotao) / 2;
  const double util = std::max(1.0, double(get_allocated_width()) - 2 * margem);
  return std::clamp((x - margem) / util, 0.0, 1.0);
}

void SliderDeVolumeAoVivo::pressionar(double x) {
  arrastando_ = true;
  mover(x);
}

// Reports the value without storing it; the knob moves when the owner calls back with the new
// volume. During a drag the pointer may leave the slider, and valorEm then holds the value at 0 or
// 1.
void SliderDeVolumeAoVivo::mover(double x) {
  if (!arrastando_) return;
  const double v = valorEm(x);
  if (aoMudar_) aoMudar_(v);
}

void SliderDeVolumeAoVivo::soltar() { arrastando_ = false; }

bool SliderDeVolumeAoVivo::on_button_press_event(GdkEventButton* ev) {
  // Other buttons are left unhandled, so a parent widget can still react to them.
  if (ev->button != 1) return false;
  pressionar(ev->x);
  return true;
}

bool SliderDeVolumeAoVivo::on_button_release_event(GdkEventButton* ev) {
  if (ev->button != 1) return false;
  soltar();
  return true;
}

bool SliderDeVolumeAoVivo::on_motion_notify_event(GdkEventMotion* ev) {
  if (!arrastando_) return false;
  mover(ev->x);
  return true;
}

bool SliderDeVolumeAoVivo::desenhar(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = desenho_.get_allocated_width(), h = desenho_.get_allocated_height();
  const double botao = core::scaled(kBotao), trilho = core::scaled(kTrilho);
  const double x0 = botao / 2, x1 = w - botao / 2, y = h / 2;
  // The inverse of valorEm: 0.5 at width 100 puts the knob's centre at 6 + 88 * 0.5 = 50.
  const double xv = x0 + (x1 - x0) * valor_;
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_width(trilho);
  cr->set_source_rgba(1, 1, 1, 0.25);
  cr->move_to(x0, y);
  cr->line_to(x1, y);
  cr->stroke();
  cr->set_source_rgb(1, 1, 1);
  cr->move_to(x0, y);
  cr->line_to(xv, y);
  cr->stroke();
  cr->arc(xv, y, botao / 2, 0, 2 * M_PI);
  cr->fill();
  return true;
}

}  // namespace narvo::browse
