/*
 * The text is looked up when the exception is built, and the status code is kept beside it instead
 * of being written into the message.
 */
#include "app/catalogue/server_connection_exception.hpp"

#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::catalogue {

namespace {

std::string connectionFailureText() {
  return l10n::localizedOr(&l10n::GeneratedMessages::connectionFailedCheckDetails, "Erro ao conectar. Verifique os dados informados e sua conexão.");
}

}  // namespace

ServerConnectionException::ServerConnectionException(int statusCode)
    : core::Exception(connectionFailureText()), statusCode_(statusCode) {}

}  // namespace narvo::catalogue
