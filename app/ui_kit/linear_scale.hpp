#pragma once
#include <cstddef>

#include "app/ui_kit/text_scale.hpp"

namespace narvo::ui_kit {

// The platform's scaler: a plain factor (1.0 when the platform asks for no scaling).
class LinearScale final : public TextScale {
 public:
  explicit LinearScale(double fator = 1.0);
  double scale(double tamanho) const override { return tamanho * fator_; }
  bool equals(const TextScale& outra) const override;
  std::size_t hash() const override;

 private:
  double fator_;
};

}  // namespace narvo::ui_kit
