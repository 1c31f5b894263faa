/*
 * Gives the account dialogs their shared checks and the masked form of an error text.
 */
#include "app/account/dialogos_de_conta.hpp"

#include "app/account/input_rules.hpp"
#include "app/core/log/log_sanitizer.hpp"

namespace narvo::account {

bool codigoDeSeisDigitos(std::string_view codigo) {
  if (codigo.size() != 6) return false;
  // Only ASCII digits pass: "12345a" has six characters but fails at the last.
  for (char c : codigo)
    if (c < '0' || c > '9') return false;
  return true;
}

std::array<bool, 5> regrasCumpridas(std::string_view senha) {
  std::array<bool, 5> cumpridas{};
  const auto& regras = regrasDaSenha();
  // Position i in the result belongs to rule i, so the rule list must not outgrow the array's five
  // places.
  for (std::size_t i = 0; i < regras.size(); ++i) cumpridas[i] = regras[i].cumpridaPor(senha);
  return cumpridas;
}

std::string textoDeErroExibido(const core::ApiError& erro) { return core::sanitizeForLog(erro.userMessage()); }

}  // namespace narvo::account
