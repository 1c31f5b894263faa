/*
 * Decides which account a start-up can open without asking, and gives the flow's states their
 * shared fallbacks: the messages to show text in and the text for a failure.
 */
#include "app/frame/fluxo_de_inicio.hpp"

#include "app/catalogue_data/preload_progress.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/log/user_facing_text.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::frame {

l10n::AppLocalizationsPtr mensagensDe(const l10n::AppLocalizationsPtr& dadas) {
  return dadas ? dadas : l10n::currentLocalizations();
}

std::optional<catalogue::XtreamAccount> escolherConta(const std::vector<catalogue::XtreamAccount>& contas,
                                                      const std::optional<std::string>& ultima,
                                                      catalogue::DateTime agora) {
  auto utilizavel = [&](const catalogue::XtreamAccount& c) { return !c.isExpired() && !c.isPastExpiration(agora); };
  // An unusable last account does not end the search, but a different account is taken only when
  // it is the sole one: with A used last and expired and B usable, the result is nullopt.
  if (ultima)
    for (const auto& c : contas)
      if (c.id() == *ultima && utilizavel(c)) return c;
  if (contas.size() == 1 && utilizavel(contas.front())) return contas.front();
  return std::nullopt;
}

std::string textoDaFalhaParaAviso(const std::exception_ptr& erro) {
  return core::shownErrorText(erro, "FluxoDeInicio");
}

}  // namespace narvo::frame
