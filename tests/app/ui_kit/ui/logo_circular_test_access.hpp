#pragma once
// What the tests read of LogoCircular: test support, outside the product class.
#include "app/ui_kit/ui/logo_circular.hpp"

namespace narvo::ui_kit::test {

struct LogoCircularTestAccess {
  static bool hasImage(const LogoCircular& t) { return static_cast<bool>(t.imagem_); }
};

}  // namespace narvo::ui_kit::test
