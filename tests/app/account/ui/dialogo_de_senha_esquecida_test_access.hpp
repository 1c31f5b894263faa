#pragma once
// What the tests read of DialogoDeSenhaEsquecida: test support, outside the product class.
#include "app/account/ui/dialogo_de_senha_esquecida.hpp"

namespace narvo::account::test {

struct DialogoDeSenhaEsquecidaTestAccess {
  static Gtk::Stack& stack(DialogoDeSenhaEsquecida& t) { return t.pilha_; }
};

}  // namespace narvo::account::test
