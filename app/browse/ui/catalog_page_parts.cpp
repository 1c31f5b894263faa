#include "app/browse/ui/catalog_page_parts.hpp"

#include "app/browse/regras_do_catalogo.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/core/async/task.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"

namespace narvo::browse::detail {

TextosDoCatalogo textosDoCatalogo() {
  using M = l10n::GeneratedMessages;
  const auto t = l10n::currentLocalizations();
  return {l10n::localizedOr(t, &M::allFilter, "Todos"),
          l10n::localizedOr(t, &M::favoritesTitle, "Favoritos"),
          l10n::localizedOr(t, &M::searchCategoriesHint, "Buscar categorias"),
          l10n::localizedOr(t, &M::filterThisList, "Filtrar esta lista"),
          l10n::localizedOr(t, &M::sortByLabel, "Ordenar por"),
          l10n::localizedOr(t, &M::noFavoritesYet, "Nenhum favorito ainda"),
          l10n::localizedOr(t, &M::noResultsFound, "Nenhum resultado encontrado"),
          l10n::localizedOr(t, &M::allCategoriesMenuEntry, "Todas as categorias…"),
          l10n::localizedOr(t, &M::categoriesTitle, "Categorias"),
          l10n::localizedOr(t, &M::backAction, "Voltar")};
}

std::string caption(std::string_view titulo) { return specialCategoryCaption(l10n::currentLocalizations().get(), titulo); }

ui_kit::BotaoDesktop* botaoDeOrdem(std::function<void()> abrir) {
  ui_kit::ButtonOptions b;
  b.label = legendaDaOrdem(OrdemDaGrade::recentes);
  b.icon = "sort";
  b.variant = ui_kit::VarianteDoBotao::secundario;
  b.onPressed = std::move(abrir);
  return Gtk::manage(new ui_kit::BotaoDesktop(b));
}

// The sort menu under a button: its top-right corner 6 below the button's bottom-right corner.
void menuDeOrdem(Gtk::Widget& botao, OrdemDaGrade atual, std::function<void(OrdemDaGrade)> escolher) {
  std::vector<ui_kit::ItemDeMenuDesktop> itens;
  ui_kit::ItemDeMenuDesktop legenda;
  legenda.rotuloDeSecao = true;
  legenda.rotulo = textosDoCatalogo().ordenar;
  itens.push_back(legenda);
  for (OrdemDaGrade o : kOrdensDaGrade) {
    ui_kit::ItemDeMenuDesktop i;
    i.rotulo = legendaDaOrdem(o);
    i.marcado = o == atual;
    i.acao = [escolher, o] { escolher(o); };
    itens.push_back(std::move(i));
  }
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
