#pragma once
// What the tests read of PainelDeLoginPorQr: test support, outside the product class.
#include "app/account/ui/painel_de_login_por_qr.hpp"

namespace narvo::account::test {

struct PainelDeLoginPorQrTestAccess {
  static ui_kit::BotaoDesktop& newCodeButton(PainelDeLoginPorQr& t) { return *t.novoCodigo_; }
};

}  // namespace narvo::account::test
