#include "app/ui_kit/escala_de_texto_desktop.hpp"

#include <functional>
#include <string_view>

#include "app/ui_kit/linear_scale.hpp"

namespace narvo::ui_kit {

namespace {
std::size_t combinarDaEscalaDoDesktop(std::size_t a, std::size_t b) { return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2)); }
}  // namespace

EscalaDeTextoDesktop::EscalaDeTextoDesktop(std::shared_ptr<const TextScale> base)
    : base_(base ? std::move(base) : std::make_shared<LinearScale>(1.0)) {}

bool EscalaDeTextoDesktop::igual(const TextScale& outra) const {
  auto* o = dynamic_cast<const EscalaDeTextoDesktop*>(&outra);
  return o && base_->igual(*o->base_);
}

std::size_t EscalaDeTextoDesktop::hash() const {
  return combinarDaEscalaDoDesktop(std::hash<std::string_view>{}("EscalaDeTextoDesktop"), base_->hash());
}

EscalaDeTextoDesktop escalaDeTextoAtual() {
  return EscalaDeTextoDesktop(std::make_shared<LinearScale>(fatorDeTextoDaPlataforma()));
}

}  // namespace narvo::ui_kit
