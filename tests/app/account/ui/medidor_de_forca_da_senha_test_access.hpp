#pragma once
// What the tests read of MedidorDeForcaDaSenha: test support, outside the product class.
#include "app/account/ui/medidor_de_forca_da_senha.hpp"

namespace narvo::account::test {

struct MedidorDeForcaDaSenhaTestAccess {
  static const std::array<CirculoDaRegra*, 5>& circles(const MedidorDeForcaDaSenha& t) { return t.circulos_; }
};

}  // namespace narvo::account::test
