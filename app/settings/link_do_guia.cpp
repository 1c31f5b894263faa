/*
 * Pairs a real link with the masked text shown for it, so saving an unedited field does not store
 * the mask.
 */
#include "app/settings/link_do_guia.hpp"

#include "app/core/log/log_sanitizer.hpp"
#include "app/settings/regras_das_secoes.hpp"

namespace narvo::settings {

std::string LinkDoGuia::definir(std::string_view link) {
  real_ = aparadoDasSecoes(link);
  return real_.empty() ? "" : core::sanitizeForLog(real_);
}

std::string LinkDoGuia::valorReal(std::string_view textoDoCampo) const {
  std::string texto = aparadoDasSecoes(textoDoCampo);
  if (!real_.empty() && texto == core::sanitizeForLog(real_)) return real_;
  return texto;
}

}  // namespace narvo::settings
