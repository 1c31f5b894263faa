#pragma once
// The Google browser sign-in: the authorization-code flow with PKCE in the user's browser, the
// redirect received by a one-attempt HTTP server on 127.0.0.1, the code exchanged at the token
// endpoint, and the id token's audience, issuer, expiry and nonce checked before it is handed
// to AuthProvider::loginWithGoogle (the backend verifies the signature; nothing here is decided
// from the claims beyond refusing bad replies).
//
// Built in but switched off: the configuration's defaults are empty, so start() answers
// naoConfigurado without binding a socket or opening a browser. The program uses the public
// installed-app client with PKCE; no client secret is in the repository. A second text, when
// one is ever configured (from the build or the environment), is sent in the token request,
// never logged, and not treated as confidential.
//
// Main thread; the loopback server's thread only reads copies and posts to the main loop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/net/http_transport.hpp"

namespace narvo::account {

struct GoogleClientConfig {
  std::string clientId;
  std::string clientSecret;  // optional; sent as "client_secret" when not empty
};

// Settings; every default is empty (switched off).
struct ConfiguracaoDoGoogle {
  std::optional<GoogleClientConfig> cliente;
  std::string baseDaAutorizacao;  // "https://accounts.google.com"; the path "/o/oauth2/v2/auth" is added
  std::string baseDoToken;        // "https://oauth2.googleapis.com"; the path "/token" is added
  std::string emissor;            // "accounts.google.com"
};
// The program's configuration: none is built in, so the sign-in stays off.
ConfiguracaoDoGoogle configuracaoDoGoogle();

enum class MotivoDaFalhaDoGoogle { naoConfigurado, cancelado, rede, navegadorNaoAbriu, tempoEsgotado, recusado, respostaInvalida };

struct GoogleSignInOutcome {
  std::optional<std::string> idToken;
  std::optional<MotivoDaFalhaDoGoogle> reason;
};

inline constexpr std::chrono::seconds kEsperaDoNavegador{180};

// The pieces of the flow, exposed for their tests.
// 64 characters drawn uniformly (RAND_bytes, rejection sampling) from A-Z a-z 0-9 "-._~".
std::string codeVerifier();
// SHA-256(verifier) as base64url without padding.
std::string codeChallenge(std::string_view verifier);
// 32 random bytes as base64url without padding.
std::string valorAleatorio();
// Lengths first, then CRYPTO_memcmp over the bytes.
bool constantTimeEquals(std::string_view a, std::string_view b);
// The two pages the browser gets.
std::string paginaDeSucesso();
std::string paginaDeCancelamento();

namespace test {
struct GoogleLoopbackSignInTestAccess;
}

class GoogleLoopbackSignIn {
  // The tests reach its state through it.
  friend struct test::GoogleLoopbackSignInTestAccess;

 public:
  struct Dependencies {
    ConfiguracaoDoGoogle config = configuracaoDoGoogle();
    // abrirLinkExterno in the program; true when a browser took the address.
    std::function<core::Task<bool>(std::string url)> openUrl;
    core::Clock* clock = nullptr;                  // defaultClock()
    std::function<void()> onCodeReceived;          // before the exchange (raises the window)
    std::vector<std::string> connectTo;            // tests only, see TransportRequest
  };

  explicit GoogleLoopbackSignIn(Dependencies dependencies);
  ~GoogleLoopbackSignIn();
  GoogleLoopbackSignIn(const GoogleLoopbackSignIn&) = delete;
  GoogleLoopbackSignIn& operator=(const GoogleLoopbackSignIn&) = delete;

  core::Task<GoogleSignInOutcome> start();
  void cancel();
  void closeServer();

  bool checkIdToken(std::string_view token, std::string_view nonceEsperado) const;
  bool running() const { return executando_; }

 private:
  // The bound port while the loopback server runs, else 0.
  int portaDoServidor() const;
  struct Servidor;
  struct Espera;
  core::Task<GoogleSignInOutcome> run();
  core::Task<GoogleSignInOutcome> exchangeCode(std::string code, std::string nonce, std::string redirectUri,
                                               std::string verifier);

  Dependencies deps_;
  std::unique_ptr<core::HttpTransport> transporte_;
  std::unique_ptr<Servidor> servidor_;
  std::shared_ptr<Espera> espera_;
  std::optional<core::CancellationSource> cancelamento_;
  bool executando_ = false;
  bool cancelado_ = false;
};

}  // namespace narvo::account
