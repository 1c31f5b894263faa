#pragma once
// What the tests read of SetaDaFileira: test support, outside the product class.
#include "app/ui_kit/ui/seta_da_fileira.hpp"

namespace narvo::ui_kit::test {

struct SetaDaFileiraTestAccess {
  // The opacity drawn now (between 0 and 1 during a fade).
  static double currentOpacity(const SetaDaFileira& t) { return t.opacidade_; }
};

}  // namespace narvo::ui_kit::test
