#include "app/ui_kit/text_scale.hpp"

#include <functional>
#include <string_view>

namespace narvo::ui_kit {

namespace {
double& fatorDaPlataforma() {
  static double f = 1.0;
  return f;
}
std::size_t combinar(std::size_t a, std::size_t b) { return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2)); }
}  // namespace

LinearScale::LinearScale(double fator) : fator_(fator > 0 ? fator : 1.0) {}

bool LinearScale::igual(const TextScale& outra) const {
  auto* o = dynamic_cast<const LinearScale*>(&outra);
  return o && o->fator_ == fator_;
}

std::size_t LinearScale::hash() const { return combinar(std::hash<std::string_view>{}("EscalaLinear"), std::hash<double>{}(fator_)); }

EscalaDeTextoDesktop::EscalaDeTextoDesktop(std::shared_ptr<const TextScale> base)
    : base_(base ? std::move(base) : std::make_shared<LinearScale>(1.0)) {}

bool EscalaDeTextoDesktop::igual(const TextScale& outra) const {
  auto* o = dynamic_cast<const EscalaDeTextoDesktop*>(&outra);
  return o && base_->igual(*o->base_);
}

std::size_t EscalaDeTextoDesktop::hash() const {
  return combinar(std::hash<std::string_view>{}("EscalaDeTextoDesktop"), base_->hash());
}

double fatorDeTextoDaPlataforma() { return fatorDaPlataforma(); }
void definirFatorDeTextoDaPlataforma(double fator) { fatorDaPlataforma() = fator > 0 ? fator : 1.0; }

EscalaDeTextoDesktop escalaDeTextoAtual() {
  return EscalaDeTextoDesktop(std::make_shared<LinearScale>(fatorDaPlataforma()));
}

double tamanhoDeTexto(double logico, double zoom) { return escalaDeTextoAtual().escalar(logico) * zoom; }

}  // namespace narvo::ui_kit
