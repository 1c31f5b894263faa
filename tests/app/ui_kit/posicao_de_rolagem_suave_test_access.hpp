#pragma once
// What the tests read of PosicaoDeRolagemSuave: test support, outside the product class.
#include "app/ui_kit/posicao_de_rolagem_suave.hpp"

namespace narvo::ui_kit::test {

struct PosicaoDeRolagemSuaveTestAccess {
  static std::optional<double> alvoPendente(const PosicaoDeRolagemSuave& t) { return t.alvo_; }
};

}  // namespace narvo::ui_kit::test
