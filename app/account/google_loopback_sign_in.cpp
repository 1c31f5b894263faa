/*
 * Signs in with Google through the system browser and a short-lived HTTP server on the loopback
 * address. start() admits one attempt at a time and cleans up after it; run() binds the server,
 * opens the browser and waits for a code, which exchangeCode() trades for an ID token that
 * checkIdToken() must accept. The server has its own thread, which touches only copies and the
 * shared Espera and posts the reply to the main loop. A code, a cancel or the time limit can end
 * the wait, and the first one wins.
 */
#include "app/account/google_loopback_sign_in.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "app/core/api/token_refresher.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/async/timer.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/secure/crypto_primitives.hpp"

namespace narvo::account {

namespace {

using engine::EncodableMap;
using engine::EncodableValue;

constexpr std::string_view kAlfabetoDoVerificador =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

std::string bytesAleatorios(std::size_t n) {
  std::string b(n, '\0');
  // A failure throws instead of returning the zeroed buffer; the exception leaves through start(),
  // which cleans up first. The count must fit an int.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), int(n)) != 1) throw std::runtime_error("RAND_bytes falhou");
  return b;
}

// The three texts go into the HTML unescaped, so pass only fixed ones, as both callers do.
std::string paginaDoRetorno(std::string_view titulo, std::string_view pt, std::string_view en) {
  std::string html = "<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>Narvo Player</title>"
                     "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><style>";
  html += "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;background:#0b0b0f;color:#f2f2f2;";
  html += " font-family:Segoe UI,system-ui,sans-serif;text-align:center}main{padding:24px;max-width:420px}";
  html += " h1{font-size:20px;margin:0 0 10px}p{margin:0 0 6px;color:#b5b5bd;line-height:1.5}";
  html += "</style></head><body><main><h1>";
  html += titulo;
  html += "</h1><p>";
  html += pt;
  html += "</p><p>";
  html += en;
  html += "</p></main></body></html>";
  return html;
}

enum class TipoDaResposta { cancelado, erro, codigo };
// The code is filled only for TipoDaResposta::codigo.
struct BrowserReply {
  TipoDaResposta tipo = TipoDaResposta::cancelado;
  std::string codigo;
};

}  // namespace

ConfiguracaoDoGoogle configuracaoDoGoogle() { return {}; }

std::string codeVerifier() {
  // 66 symbols: a byte is kept only below 198 (3 x 66), so each symbol is equally likely.
  std::string v;
  // Of 96 bytes about 74 are kept on average (96 x 198 / 256), so one round is mostly enough and
  // the loop covers the rest. Byte 197 gives index 65, the final "~"; byte 198 is dropped. The 64
  // symbols lie within the 43 to 128 that PKCE permits.
  while (v.size() < 64) {
    for (unsigned char c : bytesAleatorios(96)) {
      if (c >= 198) continue;
      v += kAlfabetoDoVerificador[c % 66];
      if (v.size() == 64) break;
    }
  }
  return v;
}

// The S256 form of PKCE: the 32 hash bytes become 43 base64url symbols without padding, which need
// no escaping in a URL.
std::string codeChallenge(std::string_view verifier) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), d);
  return core::base64UrlEncode(d, core::Base64Padding::dropped);
}

std::string valorAleatorio() { return core::base64UrlEncode(core::secureRandomBytes(32), core::Base64Padding::dropped); }

bool constantTimeEquals(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must match first.
  // Two empty texts are equal and skip the call.
  if (a.size() != b.size()) return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string paginaDeSucesso() {
  return paginaDoRetorno("Tudo certo", "Você já pode fechar esta aba e voltar para o Narvo Player.",
                         "You can close this tab and return to Narvo Player.");
}
std::string paginaDeCancelamento() {
  return paginaDoRetorno("Login cancelado", "Volte para o Narvo Player para tentar de novo.",
                         "Return to Narvo Player to try again.");
}

// The browser's reply, once: the loopback server (through the main loop), cancel() or the
// time limit completes it.
struct GoogleLoopbackSignIn::Espera {
  core::Completer<std::optional<BrowserReply>> completer;  // none: the time limit
  // Set by whoever settles the attempt first, a browser request or cancel(); later requests then
  // get 410.
  std::atomic<bool> entregue{false};
  // The test and the completion are two steps, so calls belong on the main thread; the server's
  // thread posts its reply for that reason. A second result is dropped.
  void concluir(std::optional<BrowserReply> r) {
    if (!completer.isCompleted()) completer.complete(std::move(r));
  }
};

struct GoogleLoopbackSignIn::Servidor {
  httplib::Server http;
  std::thread linha;
  std::atomic<bool> terminou{false};
  int porta = 0;
  // A stop() that lands before the thread has entered its accept loop is lost: repeat it until
  // the thread has left.
  ~Servidor() {
    // No thread exists when the bind failed, so there is nothing to stop.
    if (!linha.joinable()) return;
    while (!terminou.load()) {
      http.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    linha.join();
  }
};

GoogleLoopbackSignIn::GoogleLoopbackSignIn(Dependencies dependencies) : deps_(std::move(dependencies)) {
  // The later uses of the clock rely on this pointer being set.
  if (!deps_.clock) deps_.clock = &core::defaultClock();
}

GoogleLoopbackSignIn::~GoogleLoopbackSignIn() {
  cancel();
  closeServer();
}

int GoogleLoopbackSignIn::portaDoServidor() const { return servidor_ ? servidor_->porta : 0; }

// Blocks until the server's thread has ended.
void GoogleLoopbackSignIn::closeServer() { servidor_.reset(); }

// Reaches the attempt wherever it stands: the flag is read between steps, the Espera wakes the
// wait for the browser, and the token aborts the running exchange. Repeated calls change nothing,
// and start() clears the flag, so a cancel made before it has no effect on the new attempt.
void GoogleLoopbackSignIn::cancel() {
  cancelado_ = true;
  if (espera_) {
    espera_->entregue = true;
    espera_->concluir(BrowserReply{TipoDaResposta::cancelado, {}});
  }
  if (cancelamento_) cancelamento_->cancel();
}

core::Task<GoogleSignInOutcome> GoogleLoopbackSignIn::start() {
  if (!deps_.config.cliente) co_return GoogleSignInOutcome{.reason = MotivoDaFalhaDoGoogle::naoConfigurado};
  // A second start() while one runs answers as cancelled and leaves the running attempt alone.
  if (executando_) co_return GoogleSignInOutcome{.reason = MotivoDaFalhaDoGoogle::cancelado};
  executando_ = true;
  cancelado_ = false;
  std::exception_ptr erro;
  GoogleSignInOutcome resultado;
  try {
    core::Task<GoogleSignInOutcome> fluxo = run();
    resultado = co_await fluxo;
  } catch (...) {
    erro = std::current_exception();
  }
  // Success, failure and exception all pass here, so run() may return early with the server still
  // open, and the object can start again.
  executando_ = false;
  espera_.reset();
  cancelamento_.reset();
  closeServer();
  if (erro) std::rethrow_exception(erro);
  co_return resultado;
}

core::Task<GoogleSignInOutcome> GoogleLoopbackSignIn::run() {
  const GoogleClientConfig cliente = *deps_.config.cliente;
  std::string verificador = codeVerifier();
  std::string desafio = codeChallenge(verificador);
  std::string estado = valorAleatorio();
  std::string nonce = valorAleatorio();

  auto servidor = std::make_unique<Servidor>();
  // The system picks a free port, so the expected host and the redirect address can only be built
  // after this. Binding before the browser opens means the port is already taken when the reply
  // comes.
  servidor->porta = servidor->http.bind_to_any_port("127.0.0.1");
  if (servidor->porta <= 0) co_return GoogleSignInOutcome{.reason = MotivoDaFalhaDoGoogle::rede};
  auto espera = std::make_shared<Espera>();
  espera_ = espera;
  if (cancelado_) espera->concluir(BrowserReply{TipoDaResposta::cancelado, {}});
  const std::string hostEsperado = "127.0.0.1:" + std::to_string(servidor->porta);
  const std::string redirectUri = "http://" + hostEsperado + "/";

  // onCallback: runs on the server's thread over copies; a delivery only posts to the main loop.
  std::weak_ptr<Espera> alvo = espera;
  // Answers each request itself, so no routes are registered. The state is checked before the
  // error or code is looked at, so a request without this attempt's state cannot end the wait.
  servidor->http.set_pre_routing_handler([hostEsperado, estado, alvo](const httplib::Request& req, httplib::Response& res) {
    auto responder = [&res](int status, const std::string& corpo) {
      res.status = status;
      res.set_header("cache-control", "no-store");
      res.set_header("referrer-policy", "no-referrer");
      res.set_header("x-content-type-options", "nosniff");
      // The page's own style block needs the inline exception; everything else stays blocked.
      res.set_header("content-security-policy", "default-src 'none'; style-src 'unsafe-inline'");
      res.set_header("connection", "close");
      res.set_content(corpo, "text/html; charset=utf-8");
    };
    try {
      // responder returns void, so the comma expression makes Handled the returned value.
      if (req.method != "GET") return responder(405, ""), httplib::Server::HandlerResponse::Handled;
      // The port is part of the comparison, and the name localhost does not match either.
      if (req.get_header_value("Host") != hostEsperado) return responder(400, ""), httplib::Server::HandlerResponse::Handled;
      if (req.path != "/") return responder(404, ""), httplib::Server::HandlerResponse::Handled;
      std::string estadoRecebido = req.has_param("state") ? req.get_param_value("state") : "";
      if (!constantTimeEquals(estadoRecebido, estado)) return responder(400, ""), httplib::Server::HandlerResponse::Handled;
      auto espera = alvo.lock();
      // The lock fails once the attempt is over. This is just an early exit; the exchange further
      // down decides between requests that arrive together.
      if (!espera || espera->entregue.load()) return responder(410, ""), httplib::Server::HandlerResponse::Handled;
      std::optional<BrowserReply> resposta;
      if (req.has_param("error")) {
        resposta = BrowserReply{
            req.get_param_value("error") == "access_denied" ? TipoDaResposta::cancelado : TipoDaResposta::erro, {}};
      } else {
        std::string codigo = req.has_param("code") ? req.get_param_value("code") : "";
        // Returns before entregue is set, so the wait goes on and a later request with a usable
        // code still counts.
        if (codigo.empty() || codigo.size() > 2048) return responder(400, ""), httplib::Server::HandlerResponse::Handled;
        resposta = BrowserReply{TipoDaResposta::codigo, std::move(codigo)};
      }
      bool esperado = false;
      // Only one request can turn the flag from false to true; the others are told the reply is
      // gone.
      if (!espera->entregue.compare_exchange_strong(esperado, true))
        return responder(410, ""), httplib::Server::HandlerResponse::Handled;
      // Read before the reply is moved into the posted call below.
      bool sucesso = resposta->tipo == TipoDaResposta::codigo;
      core::postToMainLoop([espera, r = std::move(*resposta)]() mutable { espera->concluir(std::move(r)); });
      responder(200, sucesso ? paginaDeSucesso() : paginaDeCancelamento());
    } catch (...) {
      res.status = 500;
      res.set_header("connection", "close");
    }
    return httplib::Server::HandlerResponse::Handled;
  });
  servidor->http.set_error_handler([](const httplib::Request&, httplib::Response&) {});
  // The pointer stays good when the unique_ptr moves to servidor_, since the object itself does
  // not move, and its destructor joins the thread before the members go.
  Servidor* s = servidor.get();
  servidor->linha = std::thread([s] {
    s->http.listen_after_bind();
    s->terminou = true;
  });
  servidor_ = std::move(servidor);

  // The challenge, state and nonce are unpadded base64url and go in as they are; the other values
  // need escaping.
  std::string url = deps_.config.baseDaAutorizacao + "/o/oauth2/v2/auth?client_id=" + core::percentEncode(cliente.clientId) +
                    "&redirect_uri=" + core::percentEncode(redirectUri) + "&response_type=code" +
                    "&scope=" + core::percentEncode("openid email profile") + "&code_challenge=" + desafio +
                    "&code_challenge_method=S256&state=" + estado + "&nonce=" + nonce + "&prompt=select_account";
  bool abriu = false;
  // Without an openUrl callback the browser counts as not opened.
  if (deps_.openUrl) {
    core::Task<bool> abrir = deps_.openUrl(url);
    abriu = co_await abrir;
  }
  if (!abriu) co_return GoogleSignInOutcome{.reason = MotivoDaFalhaDoGoogle::navegadorNaoAbriu};

  core::Timer limite(*deps_.clock);
  // The limit starts after the browser has opened, so the opening itself does not use it up. It
  // completes with no reply, which sets it apart from a cancel.
  limite.start(kEsperaDoNavegador, [espera] { espera->concluir(std::nullopt); });
  core::Task<std::optional<BrowserReply>> aguardar = espera->completer.task();
  std::optional<BrowserReply> resposta = co_await aguardar;
  limite.cancel();
  // The port and the thread are released before the exchange, which no longer needs them.
  closeServer();
  if (!resposta) co_return GoogleSignInOutcome{.reason = MotivoDaFalhaDoGoogle::tempoEsgotado};
  // The flag is tested too, because cancel() may come after a code has already completed the wait.
  if (cancelado_ || resposta->tipo == TipoDaResposta::cancelado) co_return GoogleSignInOutcome{.reason = MotivoDaFalhaDoGoogle::cancelado};
  if (resposta->tipo == TipoDaResposta::erro) co_return GoogleSignInOutcome{.reason = MotivoDaFalhaDoGoogle::recusado};
  if (deps_.onCodeReceived) deps_.onCodeReceived();
  // The redirect address must be the one sent in the authorization request, and the verifier the
  // one behind its challenge, or the token endpoint refuses the code.
  core::Task<GoogleSignInOutcome> troca = exchangeCode(resposta->codigo, nonce, redirectUri, verificador);
  co_return co_await troca;
}

core::Task<GoogleSignInOutcome> GoogleLoopbackSignIn::exchangeCode(std::string code, std::string nonce,
                                                                   std::string redirectUri, std::string verifier) {
  // Created before the flag is tested: an earlier cancel() shows in the flag, and a later one
  // finds this token to abort.
  cancelamento_.emplace();
  if (cancelado_) co_return GoogleSignInOutcome{.reason = MotivoDaFalhaDoGoogle::cancelado};
  const GoogleClientConfig& cliente = *deps_.config.cliente;
  if (!transporte_) transporte_ = std::make_unique<core::HttpTransport>(core::HttpTransport::Options{.reuseConnections = false});
  core::TransportRequest pedido;
  pedido.method = "POST";
  pedido.url = deps_.config.baseDoToken + "/token";
  pedido.headers.set("Content-Type", "application/x-www-form-urlencoded");
  pedido.headers.set("Accept", "application/json");
  pedido.body = "code=" + core::percentEncode(code) + "&client_id=" + core::percentEncode(cliente.clientId) +
                "&code_verifier=" + core::percentEncode(verifier) + "&redirect_uri=" + core::percentEncode(redirectUri) +
                "&grant_type=authorization_code";
  if (!cliente.clientSecret.empty()) pedido.body += "&client_secret=" + core::percentEncode(cliente.clientSecret);
  pedido.connectTimeout = std::chrono::seconds(15);
  pedido.receiveTimeout = std::chrono::seconds(20);
  // A redirect is not followed, so the form with the code and verifier is not sent on to another
  // address.
  pedido.maxRedirects = 0;
  // 1 << 20 is 1 MiB.
  pedido.maxBodyBytes = 1 << 20;
  pedido.cancel = cancelamento_->token();
  pedido.connectTo = deps_.connectTo;
  core::TransportReply resposta;
  std::optional<MotivoDaFalhaDoGoogle> falha;
  // Cancels and HTTP errors become a reason; other exceptions go up to start(), which cleans up
  // and throws them on.
  try {
    core::Task<core::TransportReply> envio = transporte_->send(std::move(pedido));
    resposta = co_await envio;
  } catch (const core::OperationCancelled&) {
    falha = MotivoDaFalhaDoGoogle::cancelado;
  } catch (const core::HttpError& e) {
    switch (e.kind()) {
      case core::HttpErrorKind::cancelled: falha = MotivoDaFalhaDoGoogle::cancelado; break;
      case core::HttpErrorKind::connectionError:
      case core::HttpErrorKind::connectionTimeout:
      case core::HttpErrorKind::sendTimeout:
      case core::HttpErrorKind::receiveTimeout: falha = MotivoDaFalhaDoGoogle::rede; break;
      default: falha = MotivoDaFalhaDoGoogle::respostaInvalida; break;
    }
    // The request's form body never reaches the log; the kind is enough.
    core::Logger::warning("troca do codigo do Google falhou: " + std::string(core::httpErrorKindName(e.kind())),
                          "GoogleLoopbackSignIn");
  }
  // A cancel takes precedence over a reply or error that arrived at the same time.
  if (cancelado_) co_return GoogleSignInOutcome{.reason = MotivoDaFalhaDoGoogle::cancelado};
  if (falha) co_return GoogleSignInOutcome{.reason = falha};
  if (resposta.status != 200) co_return GoogleSignInOutcome{.reason = MotivoDaFalhaDoGoogle::recusado};
  std::optional<std::string> idToken;
  // A body that does not parse leaves idToken empty and ends as respostaInvalida, like a missing
  // or non-text id_token.
  try {
    auto json = nlohmann::json::parse(resposta.body);
    if (json.is_object() && json.contains("id_token") && json["id_token"].is_string()) idToken = json["id_token"].get<std::string>();
  } catch (...) {
  }
  if (!idToken || !checkIdToken(*idToken, nonce)) co_return GoogleSignInOutcome{.reason = MotivoDaFalhaDoGoogle::respostaInvalida};
  co_return GoogleSignInOutcome{.idToken = std::move(idToken)};
}

// The audience, issuer, expiry and nonce claims must all hold; a missing claim or one of the wrong
// type refuses the token.
bool GoogleLoopbackSignIn::checkIdToken(std::string_view token, std::string_view nonceEsperado) const {
  if (!deps_.config.cliente) return false;
  std::optional<EncodableMap> claims = core::jwtClaims(token);
  if (!claims) return false;
  const std::string& clientId = deps_.config.cliente->clientId;
  auto campo = [&](const char* k) -> const EncodableValue* {
    auto it = claims->find(k);
    return it == claims->end() ? nullptr : &it->second;
  };
  const EncodableValue* aud = campo("aud");
  bool audiencia = false;
  // The audience may be one text or a list; in a list a single entry equal to the client id is
  // enough.
  if (aud && aud->is<std::string>()) audiencia = aud->asString() == clientId;
  if (aud && aud->is<engine::EncodableList>())
    for (const auto& v : std::get<engine::EncodableList>(*aud))
      if (v.is<std::string>() && v.asString() == clientId) audiencia = true;
  if (!audiencia) return false;
  const EncodableValue* iss = campo("iss");
  const std::string& emissor = deps_.config.emissor;
  if (!iss || !iss->is<std::string>() || emissor.empty() ||
      (iss->asString() != emissor && iss->asString() != "https://" + emissor))
    return false;
  const EncodableValue* exp = campo("exp");
  double expira = 0;
  if (exp && exp->is<std::int64_t>()) expira = double(exp->asInt());
  else if (exp && exp->is<double>()) expira = std::get<double>(*exp);
  else return false;
  auto agora = std::chrono::duration_cast<std::chrono::milliseconds>(deps_.clock->wallNow().time_since_epoch()).count();
  // exp is in seconds and the clock in milliseconds: 1700000000 becomes 1700000000000. A token
  // that expires at this very millisecond is refused, and the negated form refuses a NaN as well.
  if (!(expira * 1000 > double(agora))) return false;
  const EncodableValue* nonce = campo("nonce");
  // The nonce ties the token to this attempt, as run() made it and sent it in the authorization
  // address.
  return nonce && nonce->is<std::string>() && constantTimeEquals(nonce->asString(), nonceEsperado);
}

}  // namespace narvo::account
