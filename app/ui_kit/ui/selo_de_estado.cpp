/*
 * Paints a small round badge by hand: a dark disc, a coloured ring, then an icon glyph centred on
 * top. The constructor only stores the look and asks for a size, while on_draw works from the size
 * actually allocated.
 */
#include "app/ui_kit/ui/selo_de_estado.hpp"

#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/faces_dos_icones.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::ui_kit {

SeloDeEstado::SeloDeEstado(std::string icone, Cor cor) : icone_(std::move(icone)), cor_(cor) {
  set_size_request(core::scaledPx(22), core::scaledPx(22));
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
}

bool SeloDeEstado::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double borda = core::scaled(1.4);
  // A stroke straddles its path, so the radius gives up half the border: at scale 1, 11 - 0.7 =
  // 10.3, and the ring's outer edge lands at 11.
  const double r = std::min(w, h) / 2 - borda / 2;
  cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
  cr->set_source_rgba(0, 0, 0, 0.7);
  cr->fill_preserve();
  definirCor(cr, cor_, 0.9);
  cr->set_line_width(borda);
  cr->stroke();
  const ResolvedIcon icone = resolverIcone(icone_);
  auto layout = create_pango_layout(icone.ligadura);
  Pango::FontDescription fd(familiaDaFace(icone.face));
  fd.set_absolute_size(core::scaled(13) * PANGO_SCALE);
  layout->set_font_description(fd);
  int lw = 0, lh = 0;
  // Measured only after the font is set, as the centring below depends on this size.
  layout->get_pixel_size(lw, lh);
  definirCor(cr, cor_, cor_.alfa);
  cr->move_to((w - lw) / 2, (h - lh) / 2);
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace narvo::ui_kit
