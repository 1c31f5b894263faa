#pragma once
// A source's card in the lists tab: its avatar, name, the active chip, the details line, a switch
// button that returns to the profile picker and an edit button. Main thread only.
#include <functional>
#include <string>

#include "app/catalogue/xtream_account.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::settings {

struct OpcoesDoCartaoDeFonte {
  bool isActive = false;
  std::function<void()> onEdit;
  std::function<void()> onSwitch;
};

namespace test {
struct SourceCardTestAccess;
}

// A click edits the source; the switch button (not on the active one) runs onSwitch.
class SourceCard : public ui_kit::AreaInterativaDesktop {
  // The tests reach its state through it.
  friend struct test::SourceCardTestAccess;

 public:
  SourceCard(catalogue::XtreamAccount conta, OpcoesDoCartaoDeFonte opcoes);
  const catalogue::XtreamAccount& conta() const { return conta_; }
  const std::string& detalhes() const { return detalhes_; }
  bool vencida() const { return vencida_; }
  ui_kit::AreaInterativaDesktop* botaoDeEditar() const { return editar_; }

 private:
  catalogue::XtreamAccount conta_;
  std::string detalhes_;
  bool vencida_ = false;
  ui_kit::AreaInterativaDesktop* trocar_ = nullptr;
  ui_kit::AreaInterativaDesktop* editar_ = nullptr;
};

}  // namespace narvo::settings
