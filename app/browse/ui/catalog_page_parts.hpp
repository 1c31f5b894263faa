#pragma once
// What the catalogue page and the category page share: their texts and a category's caption (the
// sort button is seletor_de_ordem.hpp). Main thread.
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

}  // namespace narvo::browse::detail
