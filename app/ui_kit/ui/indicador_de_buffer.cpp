/*
 * Draws a dark disc with a turning white arc, sized by the app's scale. While mapped, a frame
 * ticker stores the elapsed microseconds in agora_ and queues a redraw; on_draw hands that time to
 * arcoDoGiro and strokes the arc it gets back. The angles depend on that time alone, so a late
 * frame leaves the motion on schedule.
 */
#include "app/ui_kit/ui/indicador_de_buffer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/curva.hpp"

namespace narvo::ui_kit {

namespace {
constexpr gint64 kCicloUs = 1'333'000;
constexpr gint64 kVoltaUs = 2'000'000;
constexpr Curva rapidaParaLenta{0.4, 0.0, 0.2, 1.0};
int lado() { return core::scaledPx(kLadoDoIndicadorDeBuffer); }
}  // namespace

SpinnerArc arcoDoGiro(gint64 tempoUs) {
  const gint64 ciclo = tempoUs / kCicloUs;
  const double f = static_cast<double>(tempoUs % kCicloUs) / kCicloUs;
  // The head sweeps in the first half of a cycle and the tail catches up in the second. At f = 0.5
  // the head is at 1 and the tail at 0, an arc of 270 degrees; at both ends of the cycle they
  // meet.
  const double cabeca = rapidaParaLenta.transformar(std::min(1.0, f * 2));
  const double cauda = rapidaParaLenta.transformar(std::max(0.0, f * 2 - 1));
  // The tail travels 3/4 of a turn per cycle; the next cycle starts where it stopped.
  const double deslocamento = static_cast<double>(ciclo % 4) * 1.5 * std::numbers::pi;
  const double volta = 2 * std::numbers::pi * static_cast<double>(tempoUs % kVoltaUs) / kVoltaUs;
  const double inicio = -0.5 * std::numbers::pi + cauda * 1.5 * std::numbers::pi + deslocamento + volta;
  // The floor of 0.05 rad keeps a dot visible where head and tail meet.
  return {inicio, std::max(0.05, (cabeca - cauda) * 1.5 * std::numbers::pi)};
}

IndicadorDeBuffer::IndicadorDeBuffer() { set_name("indicador-de-buffer"); }

IndicadorDeBuffer::~IndicadorDeBuffer() = default;

void IndicadorDeBuffer::get_preferred_width_vfunc(int& minimo, int& natural) const { minimo = natural = lado(); }
void IndicadorDeBuffer::get_preferred_height_vfunc(int& minimo, int& natural) const { minimo = natural = lado(); }

void IndicadorDeBuffer::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  // lado() depends on the app's scale, so the box has to be measured again.
  queue_resize();
}

void IndicadorDeBuffer::on_map() {
  Gtk::DrawingArea::on_map();
  if (tique_.running()) return;
  tique_.start([this](gint64 decorrido) {
    agora_ = decorrido;
    queue_draw();
    return true;
  });
}

void IndicadorDeBuffer::on_unmap() {
  tique_.stop();
  Gtk::DrawingArea::on_unmap();
}

bool IndicadorDeBuffer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double l = std::min(w, h);
  const double z = l / kLadoDoIndicadorDeBuffer;  // the zoom the box was laid out at
  const double cx = w / 2, cy = h / 2;
  cairo_set_antialias(cr->cobj(), CAIRO_ANTIALIAS_BEST);
  cr->set_source_rgba(0, 0, 0, 0.55);
  cr->arc(cx, cy, l / 2, 0, 2 * std::numbers::pi);
  cr->fill();
  // The spinner's box is 18 px inside the circle's edge; its stroke lies inside that box.
  const double traco = kTracoDoGiroDeBuffer * z;
  // The stroke straddles its path, hence half its width comes off: for l = 64 the radius is (64 -
  // 36 - 3) / 2 = 12.5, with the outer edge at 14.
  const double raio = (l - 2 * kRecuoDoGiroDeBuffer * z - traco) / 2;
  const SpinnerArc arco = arcoDoGiro(agora_);
  cr->set_source_rgb(1, 1, 1);
  cr->set_line_width(traco);
  cr->set_line_cap(Cairo::LINE_CAP_SQUARE);
  cr->arc(cx, cy, raio, arco.start, arco.start + arco.sweep);
  cr->stroke();
  return true;
}

}  // namespace narvo::ui_kit
