#include "app/ui_kit/linear_scale.hpp"

#include <functional>
#include <string_view>

namespace narvo::ui_kit {

namespace {
std::size_t combinarDaEscalaLinear(std::size_t a, std::size_t b) { return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2)); }
}  // namespace

LinearScale::LinearScale(double fator) : fator_(fator > 0 ? fator : 1.0) {}

bool LinearScale::igual(const TextScale& outra) const {
  auto* o = dynamic_cast<const LinearScale*>(&outra);
  return o && o->fator_ == fator_;
}

std::size_t LinearScale::hash() const { return combinarDaEscalaLinear(std::hash<std::string_view>{}("EscalaLinear"), std::hash<double>{}(fator_)); }

}  // namespace narvo::ui_kit
