#pragma once
// AuthProvider: the signed-in state of the user's account with the maker's backend, and the
// operations that change it (start-up sign-in, sign-in, sign-up, two-factor and new-password
// steps, e-mail confirmation, Google id token, sign-out, blocked account).
//
// Main thread only. One provider lives for the whole run (the bootstrap creates it); a test's
// provider must outlive the operations it starts. Every request goes through the ApiClient's
// http(), so its headers, refresh, retries and blocked-account handling apply. The operations
// never throw unless their declaration says so; user texts come from the current message set,
// else Portuguese. No token, password, code or reply body reaches a log line.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/auth_messages.hpp"
#include "app/core/api/api_client.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"
#include "app/core/errors/blocked_account_info.hpp"
#include "app/core/errors/result.hpp"
#include "app/core/secure/secure_storage.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::account {

// Who a session belongs to, read from the session token's claims or the stored user object.

// The "id" of a user object as text (a string as it is, an integer in decimal); nullopt when it
// is absent, of another kind or empty.
std::optional<std::string> userIdOf(const engine::EncodableMap& user);

// The claim "id" of a session token (core::jwtClaims). The signature is not checked here, so the
// value is only good for choosing whose local data this computer keeps; nothing else may be
// decided on it (the backend checks the token on every request). nullopt for no token, not
// exactly three parts, claims that do not decode to an object, or no usable "id".
std::optional<std::string> userIdFromJwt(const std::optional<std::string>& token);

// The same "id" rule over the JSON text stored under "user_data"; nullopt on any error.
std::optional<std::string> userIdFromJson(std::string_view text);

// Secure-store keys of the account (the token keys are core::kJwtTokenKey and its kin).
inline constexpr const char* kUserDataKey = "user_data";
// Survives every sign-out, so the next sign-in of the same user keeps the local data.
inline constexpr const char* kDonoDosDadosLocaisKey = "dono_dos_dados_locais";

inline constexpr std::chrono::seconds kAutoLoginSafetyLimit{12};
inline constexpr std::chrono::seconds kAutoLoginFetchLimit{10};
inline constexpr std::chrono::milliseconds kSignInSettle{600};

using UserObject = engine::EncodableMap;

// Where the operations report sign-ins; AnalyticsService when left empty.
struct AuthAnalytics {
  std::function<void(const std::string& method)> login;
  std::function<void(const std::string& method, const std::optional<std::string>& reason)> loginFailure;
  std::function<void()> signUp;
};

struct RegisterResult {
  bool success = false;
  std::string message;
};

struct GoogleLoginResult {
  bool success = false;
  std::string message;
  std::optional<std::string> errorType;  // none on success
  bool googleLinked = false;             // on success: exactly true in the reply
  bool passwordRemoved = false;
};

class AuthProvider : public core::ChangeNotifier {
 public:
  struct Dependencies {
    core::ApiClient* api = nullptr;                      // ApiClient::instance()
    std::function<core::SecureStorage&()> storage;       // secureStorage()
    core::Clock* clock = nullptr;                        // defaultClock()
    AuthAnalytics analytics;
    // ContentProgressCache.forgetLastAccount, run by an explicit sign-out once it exists.
    std::function<core::Task<void>()> forgetLastAccount;
  };

  AuthProvider();
  explicit AuthProvider(Dependencies dependencies);
  ~AuthProvider() override;

  core::ApiClient& api() { return *deps_.api; }

  bool isInitialized() const { return isInitialized_; }
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  const std::optional<UserObject>& user() const { return user_; }
  const std::optional<std::string>& twoFactorToken() const { return twoFactorToken_; }
  const std::optional<std::string>& newPasswordToken() const { return newPasswordToken_; }
  const std::optional<core::BlockedAccountInfo>& blockedAccount() const { return blockedAccount_; }
  // "email_confirmacao_pendente" of the user is exactly true.
  bool isEmailConfirmationPending() const;

  // Set by the bootstrap before the first operation.
  // After every sign-in and after a start-up attempt that found a stored token; always on a
  // later main-loop turn than the step that signed in.
  std::function<void()> onSignedIn;
  // Wipes the previous owner's local data; awaited, and its failure does not stop the sign-in.
  std::function<core::Task<void>()> onLocalDataOwnerChanged;
  // At the end of every sign-out, with the expired flag.
  std::function<void(bool expired)> onSignedOut;

  // Writes the three token keys (core::TokenRefresher::saveTokens: the expiry always in UTC with
  // "Z"). Store errors reach the caller. Also used by the QR sign-in.
  core::Task<void> saveSessionTokens(std::string token, std::optional<std::string> refreshToken = std::nullopt);

  // The start-up sign-in: the stored token and user, the owner check, the user fetch (10 s) and
  // a 12 s safety limit after which isInitialized is forced. notifyEarly: with a stored user,
  // isInitialized turns true before the fetch. Calls are serialised: one made while another runs
  // starts when it ends, and so reads the tokens saved meanwhile. Failures are logged.
  core::Task<void> tryAutoLogin(bool notifyEarly = false);
  // Applies a successful sign-in reply ("token", "refreshToken", "user",
  // "email_confirmacao_pendente"). Store and user-fetch errors reach the caller.
  core::Task<void> applyLoginResponse(engine::EncodableMap reply);
  // GET "/auth/me": an object reply replaces the user. Errors reach the caller.
  core::Task<void> fetchMe();
  // Ends the session. Explicit (expired false): tells the backend (three tries), removes the
  // stored user and the last-account memory. Expired: keeps them. The local part always ends.
  core::Task<void> logout(bool expired = false);
  // ApiClient's blocked-account handler: keeps the report and signs out as expired.
  void handleAccountBlocked(core::BlockedAccountInfo info);
  void clearBlockedAccount();
  // The pending notice, cleared (without a notification).
  std::optional<AvisoDaLigacaoDoGoogle> takeGoogleLinkNotice();

  // Sign-in with e-mail and password; true when signed in. Otherwise twoFactorToken,
  // newPasswordToken or errorMessage tells the screen what follows.
  core::Task<bool> login(std::string email, std::string password);
  core::Task<core::Result<UserObject>> loginResult(std::string email, std::string password);
  // The sign-up ("register" is a keyword of C++); it does not sign in.
  core::Task<RegisterResult> registerAccount(std::string email, std::string password, std::string confirmation);
  core::Task<core::Result<UserObject>> confirmarSegundoFator(std::string code, bool backup = false);
  void cancelarSegundoFator();
  core::Task<core::Result<void>> definirSenhaNova(std::string novaSenha);
  void cancelarSenhaNova();
  core::Task<core::Result<UserObject>> confirmarEmail(std::string codigo);
  core::Task<core::Result<std::string>> reenviarCodigo();
  core::Task<void> marcarEmailConfirmado();
  // Signs in with a Google id token (obtained elsewhere).
  core::Task<GoogleLoginResult> loginWithGoogle(std::string idToken);
  // The request step of loginWithGoogle; its failures reach the caller.
  core::Task<GoogleLoginResult> entrarComTokenDoGoogle(std::string idToken);

 private:
  core::SecureStorage& storage() { return deps_.storage(); }
  core::Task<void> autoLoginAfter(core::Task<void> previous, bool notifyEarly);
  core::Task<void> runAutoLogin(bool notifyEarly);
  core::Task<std::optional<std::string>> readQuietly(std::string key);
  core::Task<std::optional<std::string>> storedUserId();
  core::Task<void> garantirDadosDoUsuario(std::optional<std::string> userId, std::optional<std::string> previousUserId);
  core::Task<void> loadUserFromStorage();
  core::Task<void> saveUserToStorage();
  void scheduleSignedIn();
  void notify();

  Dependencies deps_;
  bool isInitialized_ = false;
  std::optional<std::string> errorMessage_;
  std::optional<UserObject> user_;
  std::optional<std::string> twoFactorToken_;
  std::optional<std::string> newPasswordToken_;
  std::optional<core::BlockedAccountInfo> blockedAccount_;
  std::optional<AvisoDaLigacaoDoGoogle> googleLinkNotice_;

  // The start-up attempt: the last one started (later ones wait for it), its safety timer and
  // the timed-out flag the timer and the attempt's end share.
  core::Task<void> autoLoginChain_;
  core::Timer safetyTimer_;
  bool autoLoginTimedOut_ = false;
  core::LifetimeGuard alive_;
};

}  // namespace narvo::account
