/*
 * Provides two fixed rules for code fields, each a character test with a length limit, as
 * references to statics that stay valid while the program runs.
 */
#include "app/account/regra_do_campo_de_codigo.hpp"

namespace narvo::account {

namespace {

bool digitoAscii(char32_t c) { return c >= U'0' && c <= U'9'; }
bool caractereDeBackup(char32_t c) {
  return digitoAscii(c) || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'-';
}

}  // namespace

const RegraDoCampoDeCodigo& regraDoCodigoNumerico() {
  static const RegraDoCampoDeCodigo regra{digitoAscii, 6, true};
  return regra;
}

const RegraDoCampoDeCodigo& regraDoCodigoDeBackup() {
  static const RegraDoCampoDeCodigo regra{caractereDeBackup, 20, false};
  return regra;
}

}  // namespace narvo::account
