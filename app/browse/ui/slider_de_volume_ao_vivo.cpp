/*
 * A hand-drawn slider turns pointer positions into values from 0 to 1 and draws the value it was
 * last given. Input and display are separate: press and drag go through mover(), which only
 * reports to the callback, while definirValor() only changes the picture. The owner must therefore
 * pass the reported value back for the knob to follow the pointer.
 */
#include "app/browse/ui/slider_de_volume_ao_vivo.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::browse {

namespace {

constexpr double kLarguraDoSlider = 100;
constexpr double kTrilho = 3;
constexpr double kBotao = 12;

}  // namespace

SliderDeVolumeAoVivo::SliderDeVolumeAoVivo(std::function<void(double)> aoMudar) : aoMudar_(std::move(aoMudar)) {
  set_visible_window(false);
  set_above_child(true);  // the drawing area's own window would take the clicks
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  desenho_.set_size_request(core::scaledPx(kLarguraDoSlider), core::scaledPx(28));
  desenho_.signal_draw().connect(sigc::mem_fun(*this, &SliderDeVolumeAoVivo::desenhar));
  set_valign(Gtk::ALIGN_CENTER);
  add(desenho_);
  desenho_.show();
}

// Clamps first, so 1.4 is stored as 1, and an unchanged value costs no redraw. The callback is not
// called, so an owner can echo a reported value without starting a loop.
void SliderDeVolumeAoVivo::definirValor(double valor) {
  valor = std::clamp(valor, 0.0, 1.0);
  if (valor == valor_) return;
  valor_ = valor;
  desenho_.queue_draw();
}

// The knob's centre travels between half a knob from each edge. At scale 1 and width 100 the
// margin is 6 and the travel 88, so x = 50 gives 44 / 88 = 0.5, and x = 3 clamps to 0. The minimum
// of 1 avoids a division by zero before allocation.
double SliderDeVolumeAoVivo::valorEm(double x) const {
  const double margem = core::scaled(kBotao) / 2;
  const double util = std::max(1.0, double(get_allocated_width()) - 2 * margem);
  return std::clamp((x - margem) / util, 0.0, 1.0);
}

// The drag flag must be set before mover(), which ignores positions outside a drag; a plain click
// thus reports its value too.
void SliderDeVolumeAoVivo::pressionar(double x) {
  arrastando_ = true;
  mover(x);
}

void SliderDeVolumeAoVivo::mover(double x) {
  if (!arrastando_) return;
  const double v = valorEm(x);
  if (aoMudar_) aoMudar_(v);
}

void SliderDeVolumeAoVivo::soltar() { arrastando_ = false; }

bool SliderDeVolumeAoVivo::on_button_press_event(GdkEventButton* ev) {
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

// Uses the same half-knob inset as valorEm(), so the knob's centre lands where the pointer was.
bool SliderDeVolumeAoVivo::desenhar(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = desenho_.get_allocated_width(), h = desenho_.get_allocated_height();
  const double botao = core::scaled(kBotao), trilho = core::scaled(kTrilho);
  const double x0 = botao / 2, x1 = w - botao / 2, y = h / 2;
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
