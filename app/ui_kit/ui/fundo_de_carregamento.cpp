/*
 * Fills the widget's whole allocation with the shared loading gradient, afresh on each draw.
 */
#include "app/ui_kit/ui/fundo_de_carregamento.hpp"

#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

namespace narvo::ui_kit {

bool FundoDeCarregamento::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  desenharFundoDeCarregamento(cr, get_allocated_width(), get_allocated_height());
  return true;
}

}  // namespace narvo::ui_kit
