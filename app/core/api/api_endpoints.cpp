// The endpoint operations of ApiClient. Each sends one request through http(), so it meets
// every hook, and answers a Result instead of throwing.

#include "app/core/api/api_client.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/errors/message_lookup.hpp"
#include "app/core/net/http_failure.hpp"
#include "app/core/version/versao_exigida.hpp"

namespace narvo::core {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

std::string tooManyAttemptsText() {
  return lookupMessage(MessageKey::tooManyAttempts).value_or("Muitas tentativas. Espere alguns minutos e tente de novo.");
}

// An id inside a path is one segment: encoded, and never empty (that would address the
// collection instead).
std::string pathSegment(const std::string& id) {
  // Callers build the path inside their try block, so an empty id becomes a Failure and nothing is
  // sent.
  if (id.empty()) throw FormatError("An empty id cannot name a resource");
  return percentEncode(id);
}

// A null body goes out as {}, and the -1 indent gives compact text on one line.
HttpRequest jsonRequest(std::string method, std::string path, const nlohmann::ordered_json& body) {
  HttpRequest request;
  request.method = std::move(method);
  request.path = std::move(path);
  // Invalid UTF-8 is replaced rather than failing the request, as for value bodies.
  request.jsonText = (body.is_null() ? nlohmann::ordered_json::object() : body)
                         .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return request;
}

// "accounts" of an object reply as a list of maps; an empty list when the reply is no object
// or has none.
EncodableList accountsOf(const EncodableValue& data) {
  if (!data.is<EncodableMap>()) return {};
  const EncodableValue* accounts = data.find("accounts");
  if (!accounts || accounts->isNull()) return {};
  // A wrong type throws instead of giving an empty list, so the caller gets a Failure and does not
  // mistake a malformed reply for an account list with nothing in it.
  if (!accounts->is<EncodableList>()) throw FormatError("\"accounts\" is not a list");
  EncodableList out;
  for (const EncodableValue& item : accounts->asList()) {
    // One bad item rejects the whole list; dropping it would hide an account from the caller.
    if (!item.is<EncodableMap>()) throw FormatError("an account is not an object");
    out.push_back(item);
  }
  return out;
}

}  // namespace

// With the id "abc", device_id and stable_device_id are both "abc". Without an id, device_id is
// "unknown" and stable_device_id is left out.
EncodableMap deviceInfoFor(const std::optional<std::string>& id) {
  EncodableMap info{{"device_id", id.value_or("unknown")}, {"device_type", "mobile"}, {"brand", "Linux"},
                    {"model", "PC"}};
  if (id) info["stable_device_id"] = *id;
  return info;
}

Task<EncodableMap> ApiClient::buildDeviceInfo() {
  std::optional<std::string> id;
  try {
    // A failed lookup counts as no id, so sign-in can still go ahead.
    id = co_await deps_.stableDeviceId();
  } catch (const std::exception&) {
  }
  co_return deviceInfoFor(id);
}

Task<bool> ApiClient::checkOnline() {
  try {
    // cachePolicyFor bypasses the cache for this path, so an earlier kept reply does not pass for
    // a reachable server.
    std::string path = "/version";
    HttpReply reply = co_await http_->get(std::move(path));
    // Integer division keeps the first digit: 204 gives 2 and passes, 304 gives 3 and counts as
    // offline.
    if (reply.statusCode / 100 != 2) co_return false;
  } catch (const std::exception&) {
    co_return false;
  }
  try {
    // Runs only after a 2xx reply. Its failure is dropped because the backend has already
    // answered.
    co_await deps_.requiredVersion->limpar();
  } catch (const std::exception&) {
  }
  co_return true;
}

// retryPolicy refuses POST, so after a timeout the caller gets a Failure although the server may
// have created the account. The reply body is not read.
Task<Result<void>> ApiClient::createXtreamAccount(nlohmann::ordered_json account) {
  try {
    HttpRequest request = jsonRequest("POST", "/user/xtream-accounts", account);
    co_await http_->fetch(std::move(request));
    co_return Success();
  } catch (const std::exception& e) {
    co_return Failure{ApiError::fromException(e)};
  }
}

Task<Result<EncodableList>> ApiClient::updateXtreamAccount(std::string accountId, nlohmann::ordered_json changes) {
  try {
    HttpRequest request = jsonRequest("PATCH", "/user/xtream-accounts/" + pathSegment(accountId), changes);
    HttpReply reply = co_await http_->fetch(std::move(request));
    // A reply without "accounts" still gives Success with an empty list, so an empty result does
    // not prove that the user has no accounts.
    co_return Success{accountsOf(reply.data)};
  } catch (const std::exception& e) {
    co_return Failure{ApiError::fromException(e)};
  }
}

Task<Result<EncodableList>> ApiClient::fetchSyncedXtreamAccounts() {
  try {
    // Paths under "/sync/" bypass the response cache, so each call asks the server.
    std::string path = "/sync/xtream-accounts";
    HttpReply reply = co_await http_->get(std::move(path));
    co_return Success{accountsOf(reply.data)};
  } catch (const std::exception& e) {
    co_return Failure{ApiError::fromException(e)};
  }
}

// NOT_FOUND counts as success, so deleting the same account again is harmless to the caller.
Task<Result<void>> ApiClient::deleteXtreamAccount(std::string accountId) {
  try {
    std::string path = "/user/xtream-accounts/" + pathSegment(accountId);
    co_await http_->del(std::move(path));
    co_return Success();
  } catch (const std::exception& e) {
    ApiError error = ApiError::fromException(e);
    // Already gone on the server.
    if (error.code() == "NOT_FOUND") co_return Success();
    co_return Failure{error};
  }
}

Task<Result<EncodableMap>> ApiClient::createQrLoginSession() {
  try {
    EncodableMap info = co_await buildDeviceInfo();
    EncodableValue body(EncodableMap{{"device_info", std::move(info)}});
    std::string path = "/auth/qr/generate";
    HttpReply reply = co_await http_->post(std::move(path), std::move(body));
    // The throw is caught below, so a reply of another shape reaches the caller as a Failure.
    if (!reply.data.is<EncodableMap>()) throw FormatError("The QR session reply is not a JSON object");
    co_return Success{reply.data.asMap()};
  } catch (const std::exception& e) {
    co_return Failure{ApiError::fromAuthException(e)};
  }
}

Task<Result<EncodableMap>> ApiClient::pollQrLoginStatus(std::string sessionId, std::optional<std::string> pollSecret) {
  try {
    HttpRequest request;
    // Paths under "/auth/" bypass the cache, which polling needs: a kept reply would go on showing
    // an old status.
    request.path = "/auth/qr/status/" + pathSegment(sessionId);
    // Without a secret the parameter is left out, not sent empty.
    if (pollSecret) request.query.emplace_back("poll_secret", *pollSecret);
    HttpReply reply = co_await http_->fetch(std::move(request));
    if (!reply.data.is<EncodableMap>()) throw FormatError("The QR status reply is not a JSON object");
    co_return Success{reply.data.asMap()};
  } catch (const std::exception& e) {
    co_return Failure{ApiError::fromAuthException(e)};
  }
}

Task<Result<void>> ApiClient::forgotPassword(std::string email) {
  try {
    std::string path = "/auth/forgot-password";
    EncodableValue body(EncodableMap{{"email", std::move(email)}});
    co_await http_->post(std::move(path), std::move(body));
    co_return Success();
  } catch (const HttpFailure& f) {
    ApiError error = ApiError::fromException(f);
    if (f.statusCode() == 429) {
      // On 429 only the third argument, the text for too many attempts, is new; code, message and
      // retryability come from the converted error.
      co_return Failure{ApiError(error.code(), error.message(), tooManyAttemptsText(), std::nullopt, error.isRetryable())};
    }
    co_return Failure{error};
  } catch (const std::exception& e) {
    co_return Failure{ApiError::fromException(e)};
  }
}

}  // namespace narvo::core
