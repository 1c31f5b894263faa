#pragma once
// What the tests read of PinDigitRow: test support, outside the product class.
#include "app/ui_kit/ui/pin_digit_row.hpp"

namespace narvo::ui_kit::test {

struct PinDigitRowTestAccess {
  // The look box `i` is fading to.
  static const PinBoxAppearance& target(const PinDigitRow& t, int i) { return t.target_[i]; }
};

}  // namespace narvo::ui_kit::test
