#pragma once
// The sort button the catalogue page and the category page share. Main thread only.
#include <functional>

#include "app/browse/regras_do_catalogo.hpp"

namespace narvo::ui_kit {
class BotaoDesktop;
}

namespace narvo::browse::detail {

// A poster page's sort button and the order in force: the button shows the order and opens the
// sort menu under it; another order captions it again and calls aoMudar.
class SeletorDeOrdem {
 public:
  explicit SeletorDeOrdem(std::function<void()> aoMudar);
  ui_kit::BotaoDesktop& botao() const { return *botao_; }
  OrdemDaGrade ordem() const { return ordem_; }
  void definirOrdem(OrdemDaGrade ordem);
  // The menu's top-right corner 6 below the button's bottom-right corner.
  void abrirMenuDeOrdem();

 private:
  OrdemDaGrade ordem_ = OrdemDaGrade::recentes;
  std::function<void()> aoMudar_;
  ui_kit::BotaoDesktop* botao_ = nullptr;
};

}  // namespace narvo::browse::detail
