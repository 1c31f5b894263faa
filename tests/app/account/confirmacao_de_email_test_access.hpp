#pragma once
// What the tests read of ConfirmacaoDeEmail: test support, outside the product class.
#include "app/account/confirmacao_de_email.hpp"

namespace narvo::account::test {

struct ConfirmacaoDeEmailTestAccess {
  static bool canResend(const ConfirmacaoDeEmail& t) { return !t.confirmando_ && !t.reenviando_; }
};

}  // namespace narvo::account::test
