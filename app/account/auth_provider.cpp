#include "app/account/auth_provider.hpp"

#include <nlohmann/json.hpp>

#include "app/core/api/token_refresher.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/errors/json_value.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/net/http_client.hpp"
#include "app/core/net/http_failure.hpp"
#include "app/core/reporting/analytics_service.hpp"

namespace narvo::account {

using namespace std::chrono_literals;
using core::Logger;
using core::Task;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

AuthAnalytics withDefaults(AuthAnalytics analytics) {
  if (!analytics.login) analytics.login = [](const std::string& m) { core::AnalyticsService::instance().registrarLogin(m); };
  if (!analytics.loginFailure) {
    analytics.loginFailure = [](const std::string& m, const std::optional<std::string>& reason) {
      core::AnalyticsService::instance().registrarFalhaDeLogin(m, reason);
    };
  }
  if (!analytics.signUp) analytics.signUp = [] { core::AnalyticsService::instance().registrarCadastro(); };
  return analytics;
}

// Three tries to tell the backend about a sign-out, with their limits and the pauses between.
constexpr std::array<core::Duration, 3> kLogoutLimits{3s, 5s, 7s};
constexpr std::array<core::Duration, 2> kLogoutPauses{500ms, 1s};

}  // namespace

AuthProvider::AuthProvider() : AuthProvider(Dependencies{}) {}

AuthProvider::AuthProvider(Dependencies deps)
    : deps_(std::move(deps)), safetyTimer_(deps_.clock ? *deps_.clock : core::defaultClock()) {
  if (!deps_.api) deps_.api = &core::ApiClient::instance();
  if (!deps_.storage) deps_.storage = []() -> core::SecureStorage& { return core::secureStorage(); };
  if (!deps_.clock) deps_.clock = &core::defaultClock();
  deps_.analytics = withDefaults(std::move(deps_.analytics));
  autoLoginChain_ = Task<void>::fromValue();
}

AuthProvider::~AuthProvider() = default;

bool AuthProvider::isEmailConfirmationPending() const {
  if (!user_) return false;
  auto it = user_->find("email_confirmacao_pendente");
  return it != user_->end() && it->second.is<bool>() && it->second.asBool();
}

void AuthProvider::notify() {
  if (!isDisposed()) notifyListeners();
}

void AuthProvider::scheduleSignedIn() {
  if (!onSignedIn) return;
  core::postToMainLoop([this, alive = alive_.token()] {
    if (alive && onSignedIn) onSignedIn();
  });
}

Task<void> AuthProvider::saveSessionTokens(std::string token, std::optional<std::string> refreshToken) {
  return api().tokenRefresher().saveTokens(std::move(token), std::move(refreshToken));
}

Task<std::optional<std::string>> AuthProvider::readQuietly(std::string key) {
  std::optional<std::string> value;
  try {
    value = co_await storage().read(std::move(key), core::sharedSecureOptions());
  } catch (const std::exception&) {
  }
  if (value && value->empty()) value.reset();
  co_return value;
}

Task<std::optional<std::string>> AuthProvider::storedUserId() {
  std::optional<std::string> text = co_await readQuietly(kUserDataKey);
  co_return text ? userIdFromJson(*text) : std::nullopt;
}

Task<void> AuthProvider::garantirDadosDoUsuario(std::optional<std::string> userId,
                                                std::optional<std::string> previousUserId) {
  if (!userId || userId->empty()) co_return;
  std::optional<std::string> owner = co_await readQuietly(kDonoDosDadosLocaisKey);
  std::optional<std::string> previous = owner ? owner : previousUserId;
  if (previous && *previous != *userId) {
    Logger::warning("Outro usuário Narvo entrou neste aparelho: apagando os dados locais do anterior",
                    "AuthProvider._garantirDadosDoUsuario");
    if (onLocalDataOwnerChanged) {
      std::exception_ptr failure;
      try {
        co_await onLocalDataOwnerChanged();
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        Logger::error("Falha ao apagar os dados locais do usuário anterior", "AuthProvider._garantirDadosDoUsuario",
                      failureForLog(failure));
      }
    }
  }
  try {
    co_await storage().write(kDonoDosDadosLocaisKey, *userId, core::sharedSecureOptions());
  } catch (const std::exception&) {
    // The next sign-in checks again.
  }
}

Task<void> AuthProvider::loadUserFromStorage() {
  std::exception_ptr failure;
  try {
    std::optional<std::string> text = co_await storage().read(kUserDataKey, core::sharedSecureOptions());
    if (text) {
      EncodableValue decoded = core::fromJson(nlohmann::json::parse(*text));
      if (!decoded.is<EncodableMap>()) throw core::FormatError("the stored user is not an object");
      user_ = decoded.asMap();
      notify();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) Logger::error("Erro ao carregar dados do usuario", "AuthProvider._loadUserFromStorage", failureForLog(failure));
}

Task<void> AuthProvider::saveUserToStorage() {
  if (!user_) co_return;
  std::exception_ptr failure;
  try {
    std::string text = core::toJson(EncodableValue(*user_)).dump();
    co_await storage().write(kUserDataKey, std::move(text), core::sharedSecureOptions());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) Logger::error("Erro ao salvar dados do usuario", "AuthProvider._saveUserToStorage", failureForLog(failure));
}

Task<void> AuthProvider::tryAutoLogin(bool notifyEarly) {
  Task<void> previous = autoLoginChain_;
  autoLoginChain_ = autoLoginAfter(std::move(previous), notifyEarly);
  return autoLoginChain_;
}

Task<void> AuthProvider::autoLoginAfter(Task<void> previous, bool notifyEarly) {
  if (!previous.isReady()) co_await previous;  // never fails: each attempt catches its own
  co_await runAutoLogin(notifyEarly);
}

Task<void> AuthProvider::runAutoLogin(bool notifyEarly) {
  autoLoginTimedOut_ = false;
  safetyTimer_.start(kAutoLoginSafetyLimit, [this] {
    if (isInitialized_) return;
    autoLoginTimedOut_ = true;
    Logger::warning("Timeout de seguranca: forçando inicializacao", "AuthProvider.tryAutoLogin");
    isInitialized_ = true;
    notify();
  });
  notify();

  std::exception_ptr failure;
  try {
    std::optional<std::string> token = co_await storage().read(core::kJwtTokenKey, core::sharedSecureOptions());
    if (!token || token->empty()) {
      user_.reset();
      isInitialized_ = true;
      notify();
    } else {
      if (std::optional<std::string> userId = userIdFromJwt(token)) {
        std::optional<std::string> storedId = co_await storedUserId();
        std::optional<std::string> owner = co_await readQuietly(kDonoDosDadosLocaisKey);
        std::optional<std::string> previous = owner ? owner : storedId;
        bool otherOwner = previous && *previous != *userId;
        co_await garantirDadosDoUsuario(*userId, storedId);
        // The stored user belongs to the other owner.
        if (otherOwner) co_await storage().remove(kUserDataKey, core::sharedSecureOptions());
      }
      co_await loadUserFromStorage();
      if (notifyEarly && user_) {
        isInitialized_ = true;
        notify();
      }
      std::exception_ptr fetchFailure;
      try {
        co_await core::withTimeout(fetchMe(), kAutoLoginFetchLimit, *deps_.clock);
      } catch (...) {
        fetchFailure = std::current_exception();
      }
      if (fetchFailure) {
        Logger::error("fetchMe falhou — seguindo com cache local", "AuthProvider.tryAutoLogin",
                      failureForLog(fetchFailure));
      }
      scheduleSignedIn();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    Logger::error("Erro no auto login", "AuthProvider.tryAutoLogin", failureForLog(failure));
    bool refused = false;
    try {
      std::rethrow_exception(failure);
    } catch (const core::HttpFailure& http) {
      refused = http.statusCode() == 401;
    } catch (...) {
    }
    if (refused) co_await logout(true);
  }
  safetyTimer_.cancel();
  isInitialized_ = true;
  if (!autoLoginTimedOut_) notify();
}

Task<void> AuthProvider::applyLoginResponse(EncodableMap reply) {
  auto textAt = [&](const char* key) -> std::optional<std::string> {
    auto it = reply.find(key);
    if (it == reply.end() || !it->second.is<std::string>() || it->second.asString().empty()) return std::nullopt;
    return it->second.asString();
  };
  std::optional<std::string> previousUserId = co_await storedUserId();
  std::optional<std::string> token = textAt("token");
  if (token) co_await saveSessionTokens(*token, textAt("refreshToken"));

  auto userIt = reply.find("user");
  bool hasUser = userIt != reply.end() && !userIt->second.isNull();
  if (hasUser && !userIt->second.is<EncodableMap>()) throw core::FormatError("\"user\" of the sign-in reply is not an object");
  std::optional<std::string> userId = userIdFromJwt(token);
  if (!userId && hasUser) userId = userIdOf(userIt->second.asMap());
  co_await garantirDadosDoUsuario(userId, previousUserId);

  if (!hasUser) {
    co_await fetchMe();
  } else {
    user_ = userIt->second.asMap();
    auto pending = reply.find("email_confirmacao_pendente");
    if (pending != reply.end() && pending->second.is<bool>() && pending->second.asBool()) {
      (*user_)["email_confirmacao_pendente"] = true;
    }
    co_await saveUserToStorage();
  }
  co_await core::delay(kSignInSettle, *deps_.clock);
  scheduleSignedIn();
  notify();
}

Task<void> AuthProvider::fetchMe() {
  core::HttpRequest request;
  request.path = "/auth/me";
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deps_.clock->wallNow().time_since_epoch()).count();
  request.query.emplace_back("_t", std::to_string(ms));
  core::HttpReply reply = co_await api().http().fetch(std::move(request));
  if (reply.data.is<EncodableMap>()) user_ = reply.data.asMap();
  co_await saveUserToStorage();
  notify();
}

Task<void> AuthProvider::logout(bool expired) {
  googleLinkNotice_.reset();
  if (expired) {
    Logger::info("Sessao expirada (refresh token invalido). Limpando apenas tokens — dados locais preservados para re-login.",
                 "AuthProvider.logout");
  } else {
    std::string lastFailure;
    bool told = false;
    for (std::size_t i = 0; i < kLogoutLimits.size() && !told; ++i) {
      std::exception_ptr failure;
      try {
        Task<core::HttpReply> post = api().http().post("/auth/logout");
        co_await core::withTimeout(std::move(post), kLogoutLimits[i], *deps_.clock);
        told = true;
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) lastFailure = failureForLog(failure);
      if (!told && i < kLogoutPauses.size()) co_await core::delay(kLogoutPauses[i], *deps_.clock);
    }
    if (!told) {
      Logger::warning("Falha ao avisar /auth/logout no backend apos 3 tentativas (seguindo com logout local)",
                      "AuthProvider.logout", {}, EncodableValue(EncodableMap{{"stackTrace", lastFailure}}));
    }
  }
  // From here on nothing stops the local sign-out.
  std::exception_ptr failure;
  try {
    co_await api().clearSession();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) Logger::error("Erro ao limpar a sessao", "AuthProvider.logout", failureForLog(failure));
  if (!expired) {
    failure = nullptr;
    try {
      co_await storage().remove(kUserDataKey, core::sharedSecureOptions());
      if (deps_.forgetLastAccount) co_await deps_.forgetLastAccount();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) Logger::error("Erro ao apagar os dados do usuario", "AuthProvider.logout", failureForLog(failure));
  }
  user_.reset();
  if (onSignedOut) onSignedOut(expired);
  notify();
}

void AuthProvider::handleAccountBlocked(core::BlockedAccountInfo info) {
  blockedAccount_ = std::move(info);
  core::detach(logout(true), "AuthProvider.handleAccountBlocked");
}

void AuthProvider::clearBlockedAccount() {
  if (!blockedAccount_) return;
  blockedAccount_.reset();
  notify();
}

std::optional<AvisoDaLigacaoDoGoogle> AuthProvider::takeGoogleLinkNotice() { return std::exchange(googleLinkNotice_, std::nullopt); }

void AuthProvider::cancelarSegundoFator() {
  twoFactorToken_.reset();
  notify();
}

void AuthProvider::cancelarSenhaNova() {
  newPasswordToken_.reset();
  notify();
}

Task<void> AuthProvider::marcarEmailConfirmado() {
  if (!user_) co_return;
  (*user_)["email_confirmacao_pendente"] = false;
  (*user_)["email_confirmado"] = true;
  co_await saveUserToStorage();
  notify();
}

std::optional<std::string> userIdOf(const engine::EncodableMap& user) {
  auto id = user.find("id");
  if (id == user.end()) return std::nullopt;
  std::string text;
  if (id->second.is<std::string>()) text = id->second.asString();
  else if (id->second.is<std::int64_t>()) text = std::to_string(id->second.asInt());
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> userIdFromJwt(const std::optional<std::string>& token) {
  if (!token) return std::nullopt;
  std::optional<engine::EncodableMap> claims = core::jwtClaims(*token);
  if (!claims) return std::nullopt;
  return userIdOf(*claims);
}

std::optional<std::string> userIdFromJson(std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  engine::EncodableValue user = core::fromJson(json);
  return userIdOf(user.asMap());
}

}  // namespace narvo::account
