#include "app/ui_kit/ui/single_line_label.hpp"

#include <pango/pangocairo.h>

#include <string>
#include <unordered_map>

namespace narvo::ui_kit {

SingleLineLabel::SingleLineLabel() {
  set_xalign(0);
  set_ellipsize(Pango::ELLIPSIZE_END);
  set_single_line_mode(true);
}

Gtk::SizeRequestMode SingleLineLabel::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

void SingleLineLabel::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = 0; }

void SingleLineLabel::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = lineHeight();
}

void SingleLineLabel::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void SingleLineLabel::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

void SingleLineLabel::on_style_updated() {
  Gtk::Label::on_style_updated();
  height_ = -1;
}

int SingleLineLabel::lineHeight() const {
  if (height_ >= 0) return height_;
  // The logical height of a line depends on the font alone, whatever its letters: what the
  // label would ask for any text in one face, plus its padding and border. Shaped once per font
  // and kept: a grid's new cards share a handful of fonts.
  auto* self = const_cast<SingleLineLabel*>(this);
  auto style = self->get_style_context();
  const auto state = style->get_state();
  const Gtk::Border p = style->get_padding(state), b = style->get_border(state);
  const int extra = p.get_top() + p.get_bottom() + b.get_top() + b.get_bottom();
  PangoContext* pango = gtk_widget_get_pango_context(GTK_WIDGET(self->gobj()));
  const cairo_font_options_t* opcoes = pango_cairo_context_get_font_options(pango);
  char* fonte = pango_font_description_to_string(pango_context_get_font_description(pango));
  std::string chave = fonte;
  g_free(fonte);
  chave += '|' + std::to_string(pango_cairo_context_get_resolution(pango));
  chave += '|' + std::to_string(opcoes ? cairo_font_options_hash(opcoes) : 0);
  chave += '|' + std::string(pango_language_to_string(pango_context_get_language(pango)));
  static auto* alturas = new std::unordered_map<std::string, int>;
  auto it = alturas->find(chave);
  if (it == alturas->end()) {
    auto layout = self->create_pango_layout("Ag");
    Pango::Rectangle ink, logical;
    layout->get_extents(ink, logical);
    it = alturas->emplace(std::move(chave), PANGO_PIXELS_CEIL(logical.get_height())).first;
  }
  height_ = it->second + extra;
  return height_;
}

}  // namespace narvo::ui_kit
