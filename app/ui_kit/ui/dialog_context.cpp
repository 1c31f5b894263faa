/*
 * Closes a dialog through its navigator at most once; calls made before the route is set are
 * ignored.
 */
#include "app/ui_kit/ui/dialog_context.hpp"

#include <utility>

#include "app/ui_kit/ui/desktop_navigator.hpp"

namespace narvo::ui_kit {

void DialogContext::close(std::any value) {
  if (closed_ || !nav_ || !route_) return;
  // Set first, so a nested close returns early.
  closed_ = true;
  nav_->closeModal(*route_, std::move(value));
}

void fecharDialogoComFalso(const DialogContextPtr& c) {
  if (c) c->close(false);
}

void fecharDialogoComVerdadeiro(const DialogContextPtr& c) {
  if (c) c->close(true);
}

}  // namespace narvo::ui_kit
