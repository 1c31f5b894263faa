/*
 * Shows the poster grid's current order on a secondary button and opens a menu with one entry for
 * each order in kOrdensDaGrade. Choosing an entry goes through definirOrdem, which stores the
 * order, captions the button again and only then calls aoMudar_, so the callback already reads the
 * new order from ordem().
 */
#include "app/browse/ui/seletor_de_ordem.hpp"

#include "app/browse/ui/catalogue_page_parts.hpp"
#include "app/core/async/task.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"

namespace narvo::browse::detail {

SeletorDeOrdem::SeletorDeOrdem(std::function<void()> aoMudar) : aoMudar_(std::move(aoMudar)) {
  ui_kit::ButtonOptions b;
  b.label = legendaDaOrdem(ordem_);
  b.icon = "sort";
  b.variant = ui_kit::VarianteDoBotao::secundario;
  b.onPressed = [this] { abrirMenuDeOrdem(); };
  botao_ = Gtk::manage(new ui_kit::BotaoDesktop(b));
}

// Setting the order already in force returns early, so aoMudar_ runs on a real change alone.
void SeletorDeOrdem::definirOrdem(OrdemDaGrade ordem) {
  if (ordem == ordem_) return;
  ordem_ = ordem;
  botao_->definirRotulo(legendaDaOrdem(ordem_));
  if (aoMudar_) aoMudar_();
}

void SeletorDeOrdem::abrirMenuDeOrdem() {
  std::vector<ui_kit::ItemDeMenuDesktop> itens;
  ui_kit::ItemDeMenuDesktop legenda;
  legenda.rotuloDeSecao = true;
  legenda.rotulo = textosDoCatalogo().ordenar;
  itens.push_back(legenda);
  for (OrdemDaGrade o : kOrdensDaGrade) {
    ui_kit::ItemDeMenuDesktop i;
    i.rotulo = legendaDaOrdem(o);
    i.marcado = o == ordem_;
    // The entry captures this, so the selector must outlive the open menu.
    i.acao = [this, o] { definirOrdem(o); };
    itens.push_back(std::move(i));
  }
  Gtk::Widget& botao = *botao_;
  // Both stay 0 when the button has no toplevel.
  int x = 0, y = 0;
  if (auto* topo = botao.get_toplevel())
    botao.translate_coordinates(*topo, botao.get_allocated_width(), botao.get_allocated_height(), x, y);
  ui_kit::Alinhamento alinhamento;
  alinhamento.x = 1;
  core::detach(ui_kit::showContextMenu(&botao, std::move(itens), ui_kit::Ponto{double(x), double(y) + core::scaled(6)},
                                       200, alinhamento),
               "menuDeOrdem");
}

}  // namespace narvo::browse::detail
