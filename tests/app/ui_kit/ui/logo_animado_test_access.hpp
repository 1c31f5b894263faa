#pragma once
// What the tests read of LogoAnimado: test support, outside the product class.
#include "app/ui_kit/ui/logo_animado.hpp"

namespace narvo::ui_kit::test {

struct LogoAnimadoTestAccess {
  static bool spinning(const LogoAnimado& t) { return t.girando_; }
  // The animation state: whether the rotation runs, and where it is (0 to 1 of a turn).
  static bool running(const LogoAnimado& t) { return t.tique_.running(); }
  static double rotacao(const LogoAnimado& t) { return t.rotacao_; }
  static bool animacoesDesligadas(const LogoAnimado& t) { return t.animacoesDesligadas_; }
};

}  // namespace narvo::ui_kit::test
