/*
 * Maps a caught exception to the text shown to a user. shownText rethrows it to pick a message by
 * type, userFacingText then trims and masks that message, and shownErrorText logs the failure
 * before returning the same result. Messages are looked up by key, with a built-in text when the
 * lookup yields nothing.
 */
#include "app/core/log/user_facing_text.hpp"

#include <typeinfo>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/timeout_error.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/errors/message_lookup.hpp"
#include "app/core/errors/result.hpp"
#include "app/core/errors/result_exception.hpp"
#include "app/core/errors/socket_error.hpp"
#include "app/core/log/carries_user_text.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::core {

namespace {

std::string localized(MessageKey key, const char* builtIn) {
  return lookupMessage(key).value_or(builtIn);
}
std::string unexpected() {
  return localized(MessageKey::unexpectedErrorTryAgain, "Ocorreu um erro inesperado. Tente novamente.");
}
std::string checkConnection() {
  return localized(MessageKey::checkConnectionTryAgain, "Verifique sua conexão e tente novamente");
}
std::string cancelled() { return localized(MessageKey::operationCancelled, "Operacao cancelada"); }

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  // Since first was found, a last non-blank exists too. For "  ab " first is 2 and last is 3, so
  // the length is 2.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string httpText(const HttpError& e) {
  // The kind decides before the status, so a cancelled or timed-out request gets its own text even
  // if it carries a status code. Of the rest, 503 gives the server text, 404 the not-found text
  // and 401 the unexpected-error text.
  switch (e.kind()) {
    case HttpErrorKind::cancelled:
      return cancelled();
    case HttpErrorKind::connectionTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
    case HttpErrorKind::totalTimeout:
    case HttpErrorKind::connectionError:
    case HttpErrorKind::protocolMismatch:
    case HttpErrorKind::badCertificate:
      return checkConnection();
    default:
      break;
  }
  if (e.statusCode() && *e.statusCode() >= 500)
    return localized(MessageKey::serverUnavailableTryAgain, "Servidor temporariamente indisponível. Tente novamente.");
  if (e.statusCode() && *e.statusCode() == 404) return localized(MessageKey::contentNotFound, "Conteúdo não encontrado");
  return unexpected();
}

std::string shownText(const std::exception_ptr& error) {
  if (!error) return unexpected();
  // The first handler that fits wins, so an error that is a CarriesUserText shows its own text
  // whatever else it derives from. A handler for a base type must stay below those for its derived
  // types.
  try {
    std::rethrow_exception(error);
  } catch (const CarriesUserText& e) {
    return e.userText();
  } catch (const ResultException& e) {
    return e.error().userMessage();
  } catch (const HttpError& e) {
    return httpText(e);
  } catch (const SocketError&) {
    return checkConnection();
  } catch (const Exception& e) {
    // The plain exception's message is written for the user; its kinds carry detail.
    if (typeid(e) == typeid(Exception)) return e.message();
  } catch (const TimeoutError&) {
    return checkConnection();
  } catch (const OperationCancelled&) {
    return cancelled();
  } catch (...) {
  }
  return unexpected();
}

// A text built from another error's text form still starts with its "Exception:".
std::string withoutExceptionMark(std::string text) {
  constexpr std::string_view kMark = "Exception:";
  text = trimmed(text);
  // Only one mark is removed: " Exception: Sem sinal " becomes "Sem sinal". A bare "Exception:"
  // becomes empty, which userFacingText replaces with the unexpected-error text.
  if (text.starts_with(kMark)) text = trimmed(text.substr(kMark.size()));
  return text;
}

}  // namespace

std::string userFacingText(const std::exception_ptr& error) noexcept {
  try {
    std::string text = withoutExceptionMark(shownText(error));
    // A user text may still name an address with its credentials.
    return text.empty() ? unexpected() : sanitizeForLog(text);
  } catch (...) {
    // A literal, because the message lookup itself may be what threw.
    return "Ocorreu um erro inesperado. Tente novamente.";
  }
}

std::string shownErrorText(const std::exception_ptr& error, std::string_view where) noexcept {
  // Logging has its own try, so a failure while preparing the log text does not cost the user the
  // message.
  try {
    Logger::warning("falha mostrada ao usuário", std::string(where), LoggedError(sanitizeForLog(exceptionText(error))));
  } catch (...) {
  }
  return userFacingText(error);
}

}  // namespace narvo::core
