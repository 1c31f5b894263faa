/*
 * Maps caught failures to a small set of error values. Both entry families first describe the
 * exception as text, then reach the exception object and test its runtime type. The sign-in family
 * looks for a blocked-account reply before it falls back to the shared classification. User texts
 * come from the message lookup, with Portuguese fallbacks, and a throw during classification ends
 * in an error built from literals.
 */
#include "app/core/errors/api_error.hpp"

#include <nlohmann/json.hpp>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/timeout_error.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/errors/blocked_account_info.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/errors/message_lookup.hpp"
#include "app/core/errors/socket_error.hpp"

namespace narvo::core {

namespace {

// The fallback stands in when the lookup yields no text, so a user text does not depend on a
// message set being present.
std::string localized(MessageKey key, const char* fallback) {
  return lookupMessage(key).value_or(fallback);
}

// Shared by OperationCancelled and by an HttpError of kind cancelled, so both give the same code
// and neither is retryable.
ApiError cancelled(std::string details) {
  return ApiError("CANCELLED", "Request cancelled",
                  localized(MessageKey::operationCancelled, "Operacao cancelada"),
                  std::move(details), false);
}

// The kind decides first, and the status is read only for badResponse. There is no default label,
// so a compiler that checks enum switches can point out a kind added later.
ApiError fromHttpError(const HttpError& error, std::string details) {
  switch (error.kind()) {
    case HttpErrorKind::connectionTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
    case HttpErrorKind::totalTimeout:
    case HttpErrorKind::connectionError:
    case HttpErrorKind::protocolMismatch:
      return ApiError::network(std::move(details));
    case HttpErrorKind::cancelled:
      return cancelled(std::move(details));
    case HttpErrorKind::badResponse: {
      // A reply without a status counts as 0, matches none of the tests below and ends as "HTTP 0:
      // ...".
      int status = error.statusCode().value_or(0);
      if (status == 401 || status == 403) return ApiError::unauthorized(std::move(details));
      if (status == 404) return ApiError::notFound(std::move(details));
      if (status >= 500 && status <= 599) return ApiError::serverError(std::move(details));
      // Other statuses keep their number in the details: 429 gives "HTTP 429: " and then the
      // description. The result is retryable, as is every error made by unknown().
      return ApiError::unknown("HTTP " + std::to_string(status) + ": " + details);
    }
    case HttpErrorKind::badCertificate:
    case HttpErrorKind::tooLarge:
    case HttpErrorKind::refused:
    case HttpErrorKind::unknown:
      break;
  }
  return ApiError::unknown(std::move(details));
}

// `error` is null for a thrown value that is not a std::exception.
ApiError classify(const std::exception* error, std::string details) {
  if (!error) return ApiError::unknown(std::move(details));
  // dynamic_cast also matches derived types, so the order of these tests decides when an exception
  // fits more than one. The details are moved only in a branch that returns, so later tests still
  // find them whole.
  if (dynamic_cast<const OperationCancelled*>(error)) return cancelled(std::move(details));
  if (auto* http = dynamic_cast<const HttpError*>(error)) {
    return fromHttpError(*http, std::move(details));
  }
  // nlohmann's parse_error is what malformed JSON looks like to the code that decodes bodies.
  if (dynamic_cast<const FormatError*>(error) ||
      dynamic_cast<const nlohmann::json::parse_error*>(error)) {
    return ApiError::unknown("Format: " + details);
  }
  // Timeouts and socket failures share the code NETWORK_ERROR; only the prefix in the details
  // tells them apart.
  if (dynamic_cast<const TimeoutError*>(error)) return ApiError::network("Timeout: " + details);
  if (dynamic_cast<const SocketError*>(error)) return ApiError::network("Socket: " + details);
  return ApiError::unknown(std::move(details));
}

// The last resort when building the error itself failed (out of memory).
ApiError bareUnknown() {
  // Takes literals only and does not call lookupMessage, which may be what threw.
  return ApiError("UNKNOWN_ERROR", "Erro inesperado",
                  "Ocorreu um erro inesperado. Tente novamente.", std::nullopt, true);
}

// Rethrowing is the standard way to reach the object behind an exception_ptr. The callback runs
// inside the catch clause, so the pointer it gets must not be kept after it returns. A null
// exception_ptr must not be rethrown; it reaches the callback as null, like a thrown value that is
// not a std::exception.
template <typename Fn>
ApiError withException(const std::exception_ptr& error, Fn&& fn) {
  if (!error) return fn(nullptr);
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return fn(&e);
  } catch (...) {
    return fn(nullptr);
  }
}

// Catches whatever classify throws, such as bad_alloc from building a string, so that a caller
// already handling one failure gets a value and not a second exception.
ApiError mapException(const std::exception* error, const std::string& details) {
  try {
    return classify(error, details);
  } catch (...) {
    return bareUnknown();
  }
}

ApiError mapAuthException(const std::exception* error, const std::string& details) {
  try {
    // A null pointer stays null through dynamic_cast, so a non-standard exception goes on to
    // classify.
    if (auto* http = dynamic_cast<const HttpError*>(error)) {
      std::optional<BlockedAccountInfo> block;
      // The body is examined whatever the kind or status, so a block sent with 403 gets the
      // block's own code and not UNAUTHORIZED.
      if (http->responseBody()) block = BlockedAccountInfo::fromResponseBody(*http->responseBody());
      if (block) {
        // The description is dropped here; the block's code and user text carry the result.
        return ApiError(block->code, "Acesso bloqueado", blockedAccountMessage(*block),
                        std::nullopt, false);
      }
    }
    return classify(error, details);
  } catch (...) {
    return bareUnknown();
  }
}

}  // namespace

// Leaves out userMessage and details, so this text alone does not show the technical cause.
std::string ApiError::toString() const {
  return "ApiError(code: " + code_ + ", message: " + message_ +
         ", isRetryable: " + (isRetryable_ ? "true" : "false") + ")";
}

// A given userMessage wins even when it is empty, and the lookup is then not made at all.
ApiError ApiError::unknown(std::optional<std::string> details,
                           std::optional<std::string> userMessage) {
  std::string text = userMessage ? std::move(*userMessage)
                                 : localized(MessageKey::unexpectedErrorTryAgain,
                                             "Ocorreu um erro inesperado. Tente novamente.");
  return ApiError("UNKNOWN_ERROR", "Erro inesperado", std::move(text), std::move(details), true);
}

ApiError ApiError::serverError(std::optional<std::string> details) {
  return ApiError("SERVER_ERROR", "Erro no servidor",
                  localized(MessageKey::serverUnavailableTryAgain,
                            "Servidor temporariamente indisponível. Tente novamente."),
                  std::move(details), true);
}

ApiError ApiError::notFound(std::optional<std::string> details) {
  return ApiError("NOT_FOUND", "Recurso não encontrado",
                  localized(MessageKey::contentNotFound, "Conteúdo não encontrado"),
                  std::move(details), false);
}

ApiError ApiError::network(std::optional<std::string> details) {
  return ApiError("NETWORK_ERROR", "Falha na conexão",
                  localized(MessageKey::checkConnectionTryAgain,
                            "Verifique sua conexão e tente novamente"),
                  std::move(details), true);
}

// The HTTP mapping returns this for 401 and 403 alike. It is not retryable: the user text asks for
// a new sign-in, not another try.
ApiError ApiError::unauthorized(std::optional<std::string> details) {
  return ApiError("UNAUTHORIZED", "Sessão expirada",
                  localized(MessageKey::sessionExpiredSignInAgain,
                            "Sua sessão expirou. Faça login novamente."),
                  std::move(details), false);
}

// No branch of the exception mapping gives this error, so a caller has to create it directly.
ApiError ApiError::twoFactorRequired() {
  return ApiError("TWOFA_REQUIRED", "Segundo fator pedido",
                  localized(MessageKey::twoStepVerificationTitle, "Verificação em duas etapas"),
                  std::nullopt, false);
}

ApiError ApiError::fromException(const std::exception_ptr& error, std::string_view stackTrace) {
  // Describes the exception_ptr itself, before unwrapping, so a thrown value that reaches
  // mapException as null has a description too.
  std::string details = describeException(error, stackTrace);
  return withException(error, [&](const std::exception* e) { return mapException(e, details); });
}

ApiError ApiError::fromException(const std::exception& error, std::string_view stackTrace) {
  return mapException(&error, describeException(error, stackTrace));
}

ApiError ApiError::fromAuthException(const std::exception_ptr& error,
                                     std::string_view stackTrace) {
  std::string details = describeException(error, stackTrace);
  return withException(error,
                       [&](const std::exception* e) { return mapAuthException(e, details); });
}

ApiError ApiError::fromAuthException(const std::exception& error, std::string_view stackTrace) {
  return mapAuthException(&error, describeException(error, stackTrace));
}

// With no stack trace given, the text still ends with the "StackTrace:" heading and a newline.
std::string describeException(const std::exception_ptr& error, std::string_view stackTrace) {
  return "Exception: " + exceptionTypeName(error) + ": " + exceptionText(error) +
         "\nStackTrace:\n" + std::string(stackTrace);
}

std::string describeException(const std::exception& error, std::string_view stackTrace) {
  return "Exception: " + exceptionTypeName(error) + ": " + exceptionText(error) +
         "\nStackTrace:\n" + std::string(stackTrace);
}

}  // namespace narvo::core
