#pragma once
// What the tests read of BotaoDaConta: test support, outside the product class.
#include "app/frame/ui/botao_da_conta.hpp"

namespace narvo::frame::test {

struct BotaoDaContaTestAccess {
  static bool wide(const BotaoDaConta& t) { return t.largo_; }
};

}  // namespace narvo::frame::test
