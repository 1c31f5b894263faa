#pragma once
// What the tests read of EntradaDeConta: test support, outside the product class.
#include "app/account/entrada_de_conta.hpp"

namespace narvo::account::test {

struct EntradaDeContaTestAccess {
  static bool showsErrors(const EntradaDeConta& t) { return t.mostrarErros_; }
  static bool isValid(const EntradaDeConta& t) { return t.valido(); }
};

}  // namespace narvo::account::test
