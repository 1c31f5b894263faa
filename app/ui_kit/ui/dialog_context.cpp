#include "app/ui_kit/ui/dialog_context.hpp"

#include <utility>

#include "app/ui_kit/ui/desktop_navigator.hpp"

namespace narvo::ui_kit {

void DialogContext::fechar(std::any valor) {
  if (fechado_ || !nav_ || !rota_) return;
  fechado_ = true;
  nav_->fecharModal(*rota_, std::move(valor));
}

void fecharDialogoComFalso(const DialogContextPtr& c) {
  if (c) c->fechar(false);
}

void fecharDialogoComVerdadeiro(const DialogContextPtr& c) {
  if (c) c->fechar(true);
}

}  // namespace narvo::ui_kit
