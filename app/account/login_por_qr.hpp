#pragma once
// The QR device sign-in without its widgets: a short-lived backend session whose QR code an
// already signed-in phone approves. LoginPorQr creates the session, counts down to its expiry,
// polls its status every 3 s with one request in flight, and completes the sign-in with the
// tokens of the approval. The panel (ui/painel_de_login_por_qr) shows its state.
//
// Main thread only; every timer runs on the injected clock. After parar() (the panel left the
// screen) or a new session, answers of the old one change nothing.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/account/auth_provider.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/periodic_timer.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"

namespace narvo::account {

inline constexpr std::chrono::seconds kIntervaloDaConsulta{3};
inline constexpr std::chrono::seconds kValidadePadraoDoQr{300};
inline constexpr int kFalhasToleradasDoQr = 4;
// After an approval, how long the panel waits for the signed-in user before it shows its failed
// state (the stored tokens stay).
inline constexpr std::chrono::seconds kLimiteDaAutorizacao{20};

// "4:59", "0:07": whole minutes, ":" and the seconds of the minute as two digits.
std::string tempoRestanteTexto(std::chrono::seconds restante);

namespace test {
struct LoginPorQrTestAccess;
}

class LoginPorQr {
  // The tests reach its state through it.
  friend struct test::LoginPorQrTestAccess;

 public:
  struct Dependencies {
    core::ApiClient* api = nullptr;
    AuthProvider* auth = nullptr;
    core::Clock* clock = nullptr;                             // defaultClock()
    std::function<void(const std::string& method)> recordLogin;  // AnalyticsService when empty
    // XtreamProvider::syncAccountsFromCloud once it is wired; nothing when empty.
    std::function<core::Task<void>()> syncAccounts;
  };

  explicit LoginPorQr(Dependencies dependencies);
  ~LoginPorQr();
  LoginPorQr(const LoginPorQr&) = delete;
  LoginPorQr& operator=(const LoginPorQr&) = delete;

  // Redraw after every change of the state below.
  std::function<void()> aoMudar;

  // (Re)starts a session: the panel's first frame and the "new code" button.
  core::Task<void> criarSessao();
  // The panel left the screen: both timers stop and answers still on the way are ignored.
  void parar();

  bool criando() const { return criando_; }
  bool autorizado() const { return autorizado_; }
  // Neither creating nor authorized, and an error or no session.
  bool falhou() const { return !criando_ && !autorizado_ && (erro_.has_value() || !sessionId_.has_value()); }
  const std::optional<std::string>& erro() const { return erro_; }
  const std::optional<std::string>& qrData() const { return qrData_; }
  const std::optional<std::string>& codigo() const { return codigo_; }
  std::chrono::seconds restante() const { return restante_; }

 private:
  // One status request (the poll timer's step).
  core::Task<void> consultar();
  // The countdown timer's step.
  void atualizarContagem();
  core::Task<void> aoAutorizar(engine::EncodableMap resposta, unsigned geracao);
  void pararTemporizadores();
  void falhar(std::string texto);
  bool vigente(unsigned geracao) const { return ativo_ && geracao == geracao_; }
  void mudou() {
    if (aoMudar) aoMudar();
  }

  Dependencies deps_;
  bool ativo_ = false;
  unsigned geracao_ = 0;  // one per session and per parar()
  bool criando_ = true;
  bool autorizado_ = false;
  bool consultando_ = false;
  std::optional<std::string> erro_;
  std::optional<std::string> sessionId_;
  std::optional<std::string> pollSecret_;
  std::optional<std::string> qrData_;
  std::optional<std::string> codigo_;
  std::optional<core::WallTime> expira_;
  std::chrono::seconds restante_{0};
  int falhas_ = 0;
  core::PeriodicTimer consulta_;
  core::PeriodicTimer contagem_;
  core::Timer limiteDaAutorizacao_;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::account
