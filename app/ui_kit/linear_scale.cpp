/*
 * Compares and hashes a text scale by its factor, so equal scales hash alike.
 */
#include "app/ui_kit/linear_scale.hpp"

#include <functional>
#include <string_view>

namespace narvo::ui_kit {

// Zero, negative and NaN factors fail the comparison and become 1.0.
LinearScale::LinearScale(double fator) : fator_(fator > 0 ? fator : 1.0) {}

bool LinearScale::equals(const TextScale& outra) const {
  auto* o = dynamic_cast<const LinearScale*>(&outra);
  return o && o->fator_ == fator_;
}

std::size_t LinearScale::hash() const { return combineHashes(std::hash<std::string_view>{}("EscalaLinear"), std::hash<double>{}(fator_)); }

}  // namespace narvo::ui_kit
