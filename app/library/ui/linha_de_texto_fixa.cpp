/*
 * Draws one line of text through a Pango layout built afresh for each measurement and draw, so
 * font, scale and text are read at that moment. The constructor fixes the height, definirTexto
 * swaps the text and queues a redraw, and on_draw paints it.
 */
#include "app/library/ui/linha_de_texto_fixa.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/library/ui/download_widget_parts.hpp"
#include "app/ui_kit/text_scale.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::library {

using detail::corDe;

LinhaDeTextoFixa::LinhaDeTextoFixa(double tamanhoLogico, std::uint32_t cor) : tamanho_(tamanhoLogico), cor_(cor) {
  semJanelaPropria(*this);
  set_hexpand(true);
  auto l = layout();
  // texto_ is still empty here, so "0%" serves to measure the height of one line.
  l->set_text("0%");
  int w = 0, h = 0;
  l->get_pixel_size(w, h);
  set_size_request(-1, h);
}

Glib::RefPtr<Pango::Layout> LinhaDeTextoFixa::layout() {
  auto l = create_pango_layout(texto_);
  Pango::FontDescription fonte = get_style_context()->get_font();
  fonte.set_absolute_size(ui_kit::tamanhoDeTexto(tamanho_, core::scaled(1.0)) * PANGO_SCALE);
  l->set_font_description(fonte);
  // Tabular figures, so the numbers do not jitter as they change.
  PangoAttrList* atributos = pango_attr_list_new();
  // The list takes over the attribute and the layout keeps its own reference to the list, so only
  // ours is released below.
  pango_attr_list_insert(atributos, pango_attr_font_features_new("tnum 1"));
  pango_layout_set_attributes(l->gobj(), atributos);
  pango_attr_list_unref(atributos);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  return l;
}

void LinhaDeTextoFixa::definirTexto(const std::string& texto) {
  if (texto == texto_) return;
  texto_ = texto;
  queue_draw();
}

bool LinhaDeTextoFixa::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto l = layout();
  // Ellipsizing needs a width, and Pango counts it in units of 1/PANGO_SCALE pixel.
  l->set_width(get_allocated_width() * PANGO_SCALE);
  ui_kit::definirCor(cr, corDe(cor_), 1);
  cr->move_to(0, 0);
  l->show_in_cairo_context(cr);
  return true;
}

}  // namespace narvo::library
