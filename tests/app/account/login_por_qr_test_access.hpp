#pragma once
// What the tests read of LoginPorQr: test support, outside the product class.
#include "app/account/login_por_qr.hpp"

namespace narvo::account::test {

struct LoginPorQrTestAccess {
  static bool polling(const LoginPorQr& t) { return t.consultando_; }
  // Status requests failed in a row.
  static int failures(const LoginPorQr& t) { return t.falhas_; }
  static const std::optional<std::string>& sessionId(const LoginPorQr& t) { return t.sessionId_; }
  static bool timersActive(const LoginPorQr& t) { return t.consulta_.isActive() || t.contagem_.isActive(); }
};

}  // namespace narvo::account::test
