#pragma once
#include <functional>
#include <string>
#include <utility>

namespace narvo::ui_kit {

// One row of an option list: an action, a section title or a divider.
struct ItemDeMenuDesktop {
  bool divisor = false;
  bool rotuloDeSecao = false;
  std::string rotulo;
  std::string icone;          // Material icon name, or empty
  std::string dicaDeAtalho;   // "Esc", "Ctrl+/", or empty
  std::function<void()> acao;  // runs after the menu has closed
  bool destrutivo = false;
  bool marcado = false;        // the check mark of a picker's current choice
  bool desabilitado = false;

  static ItemDeMenuDesktop separador() {
    ItemDeMenuDesktop i;
    i.divisor = true;
    return i;
  }
  static ItemDeMenuDesktop secao(std::string rotulo) {
    ItemDeMenuDesktop i;
    i.rotuloDeSecao = true;
    i.desabilitado = true;
    i.rotulo = std::move(rotulo);
    return i;
  }
  bool selecionavel() const { return !divisor && !rotuloDeSecao && !desabilitado; }
};

}  // namespace narvo::ui_kit
