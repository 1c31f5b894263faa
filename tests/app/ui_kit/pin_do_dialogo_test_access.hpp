#pragma once
// What the tests read of PinDoDialogo: test support, outside the product class.
#include "app/ui_kit/pin_do_dialogo.hpp"

namespace narvo::ui_kit::test {

struct PinDoDialogoTestAccess {
  // Whether the last rebuild showed the lockout (the refresh rule reads it).
  static bool lastBuildLocked(const PinDoDialogo& t) { return t.bloqueadoNaUltima_; }
};

}  // namespace narvo::ui_kit::test
