#pragma once
// What the catalogue page and the category page share: their texts, a category's caption and the
// poster grid under the page's head (the sort button is seletor_de_ordem.hpp). Main thread.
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
namespace narvo::browse {
class PosterGrid;
}

namespace narvo::browse::detail {

struct TextosDoCatalogo {
  std::string todos, favoritos, buscarCategorias, filtrar, ordenar, semFavoritos, nadaEncontrado, todasAsCategorias,
      categorias, voltar;
};

TextosDoCatalogo textosDoCatalogo();

// A category's title as a page shows it (the special categories by their own names).
std::string caption(std::string_view titulo);

// The page's poster grid (managed): 32 px at the sides, `topo` scrolling above the posters and
// 56 px free below them.
PosterGrid* gradeDaPagina(Gtk::Widget& topo);

}  // namespace narvo::browse::detail
