/*
 * Scales text through a wrapped base scaler, with equality and hash both built on that base so
 * that equal scalers hash alike.
 */
#include "app/ui_kit/escala_de_texto_desktop.hpp"

#include <functional>
#include <string_view>

#include "app/ui_kit/linear_scale.hpp"

namespace narvo::ui_kit {

// A null base becomes a factor of 1.0, so the other methods can use `base_` without a check.
EscalaDeTextoDesktop::EscalaDeTextoDesktop(std::shared_ptr<const TextScale> base)
    : base_(base ? std::move(base) : std::make_shared<LinearScale>(1.0)) {}

bool EscalaDeTextoDesktop::equals(const TextScale& outra) const {
  auto* o = dynamic_cast<const EscalaDeTextoDesktop*>(&outra);
  return o && base_->equals(*o->base_);
}

std::size_t EscalaDeTextoDesktop::hash() const {
  return combineHashes(std::hash<std::string_view>{}("EscalaDeTextoDesktop"), base_->hash());
}

EscalaDeTextoDesktop escalaDeTextoAtual() {
  return EscalaDeTextoDesktop(std::make_shared<LinearScale>(fatorDeTextoDaPlataforma()));
}

}  // namespace narvo::ui_kit
