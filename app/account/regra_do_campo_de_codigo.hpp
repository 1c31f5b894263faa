#pragma once
// The input rule of a code field, and the two rules the account dialogs use. Any thread.

namespace narvo::account {

// The input rule of a code field: which typed characters it keeps and how many it holds.
struct RegraDoCampoDeCodigo {
  bool (*aceita)(char32_t c);
  int comprimentoMaximo;
  bool numerico;  // a numeric keyboard
};
// The six-digit code: digits only, at most 6.
const RegraDoCampoDeCodigo& regraDoCodigoNumerico();
// A backup code: ASCII letters, digits and "-", at most 20.
const RegraDoCampoDeCodigo& regraDoCodigoDeBackup();

}  // namespace narvo::account
