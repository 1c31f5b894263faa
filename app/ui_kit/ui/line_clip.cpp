#include "app/ui_kit/ui/line_clip.hpp"

#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/sinopse_expansivel.hpp"

namespace narvo::ui_kit {

namespace {

Glib::RefPtr<Pango::Layout> layoutNaLargura(const Gtk::Label& texto, int largura) {
  auto layout = const_cast<Gtk::Label&>(texto).get_layout()->copy();
  layout->set_width(std::max(1, largura) * PANGO_SCALE);
  layout->set_height(-1);
  return layout;
}

}  // namespace

LineClip::LineClip(Gtk::Label& texto) : texto_(texto) {
  set_has_window(false);
  add(texto_);
}

LineClip::~LineClip() { pararAnimacao(); }

int LineClip::linhasNaLargura(int largura) const { return layoutNaLargura(texto_, largura)->get_line_count(); }

int LineClip::alturaDasLinhas(int linhas, int largura) const {
  auto layout = layoutNaLargura(texto_, largura);
  auto it = layout->get_iter();
  int y0 = 0, y1 = 0, n = 0;
  do {
    it.get_line_yrange(y0, y1);
    if (++n >= linhas) break;
  } while (it.next_line());
  return static_cast<int>(std::ceil(static_cast<double>(y1) / PANGO_SCALE));
}

int LineClip::alturaAlvo(int largura) const {
  int minimo = 0, natural = 0;
  texto_.get_preferred_height_for_width(largura, minimo, natural);
  if (!limite_ || linhasNaLargura(largura) <= *limite_) return natural;
  return std::min(natural, alturaDasLinhas(*limite_, largura));
}

Gtk::SizeRequestMode LineClip::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void LineClip::get_preferred_width_vfunc(int& minimo, int& natural) const {
  texto_.get_preferred_width(minimo, natural);
}

void LineClip::get_preferred_height_for_width_vfunc(int largura, int& minimo, int& natural) const {
  const int alvo = alturaAlvo(largura);
  const double t = curvaDaRolagem.transformar(progresso_);
  minimo = natural = static_cast<int>(std::lround(alturaInicial_ + (alvo - alturaInicial_) * t));
}

void LineClip::get_preferred_height_vfunc(int& minimo, int& natural) const {
  int mw = 0, nw = 0;
  get_preferred_width_vfunc(mw, nw);
  get_preferred_height_for_width_vfunc(nw, minimo, natural);
}

void LineClip::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  int minimo = 0, natural = 0;
  texto_.get_preferred_height_for_width(a.get_width(), minimo, natural);
  // The child keeps its full height, anchored at the top-left; what exceeds the box is clipped.
  Gtk::Allocation filho(a.get_x(), a.get_y(), a.get_width(), std::max(natural, 1));
  texto_.size_allocate(filho);
  if (aoMedir_) aoMedir_(linhasNaLargura(a.get_width()));
}

bool LineClip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
  cr->clip();
  return Gtk::Bin::on_draw(cr);
}

void LineClip::definirLimite(std::optional<int> limite, bool animar) {
  if (limite == limite_) return;
  pararAnimacao();
  alturaInicial_ = get_allocated_height();
  limite_ = limite;
  if (!animar || !get_mapped()) {
    progresso_ = 1.0;
    queue_resize();
    return;
  }
  progresso_ = 0.0;
  tique_.start([this](gint64 decorrido) {
    progresso_ = std::clamp(double(decorrido) / kDuracaoDaSinopseUs, 0.0, 1.0);
    queue_resize();
    return progresso_ < 1.0;
  });
  queue_resize();
}

void LineClip::pararAnimacao() {
  if (!tique_.running()) return;
  tique_.stop();
  progresso_ = 1.0;
}

}  // namespace narvo::ui_kit
