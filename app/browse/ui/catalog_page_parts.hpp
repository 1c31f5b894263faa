#pragma once
// What the catalogue page and the category page share: their texts, a category's caption, and
// the sort button with its menu. Main thread.
#include <functional>
#include <string>
#include <string_view>

#include "app/browse/regras_do_catalogo.hpp"

namespace Gtk {
class Widget;
}
namespace narvo::ui_kit {
class BotaoDesktop;
}

namespace narvo::browse::detail {

struct TextosDoCatalogo {
  std::string todos, favoritos, buscarCategorias, filtrar, ordenar, semFavoritos, nadaEncontrado, todasAsCategorias,
      categorias, voltar;
};

TextosDoCatalogo textosDoCatalogo();

// A category's title as a page shows it (the special categories by their own names).
std::string caption(std::string_view titulo);

ui_kit::BotaoDesktop* botaoDeOrdem(std::function<void()> abrir);

// The sort menu under a button: its top-right corner 6 below the button's bottom-right corner.
void menuDeOrdem(Gtk::Widget& botao, OrdemDaGrade atual, std::function<void(OrdemDaGrade)> escolher);

}  // namespace narvo::browse::detail
