/*
 * Paints the placeholder over the whole allocated box on each draw, from options fixed at
 * construction, using the widget's own Pango context.
 */
#include "app/ui_kit/ui/iniciais_do_conteudo.hpp"

#include <utility>

namespace narvo::ui_kit {

IniciaisDoConteudo::IniciaisDoConteudo(MarkerOptions opcoes) : opcoes_(std::move(opcoes)) {}

bool IniciaisDoConteudo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  desenharIniciais(cr, get_pango_context(), get_allocated_width(), get_allocated_height(), opcoes_);
  return true;
}

}  // namespace narvo::ui_kit
