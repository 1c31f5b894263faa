#pragma once
#include <cstddef>
#include <memory>

#include "app/ui_kit/text_scale.hpp"

namespace narvo::ui_kit {

// The platform's scaler times 0.93. Two are equal when their bases are.
class EscalaDeTextoDesktop final : public TextScale {
 public:
  static constexpr double kFatorDesktop = 0.93;
  explicit EscalaDeTextoDesktop(std::shared_ptr<const TextScale> base);
  double scale(double tamanho) const override { return base_->scale(tamanho) * kFatorDesktop; }
  bool equals(const TextScale& outra) const override;
  std::size_t hash() const override;
  const TextScale& base() const { return *base_; }

 private:
  std::shared_ptr<const TextScale> base_;
};

// The desktop scaler over the platform's current factor.
EscalaDeTextoDesktop escalaDeTextoAtual();

}  // namespace narvo::ui_kit
