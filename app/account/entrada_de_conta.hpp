#pragma once
// The sign-in screen's state, without GTK: the two modes of the card, the three fields, the
// validation rules, Submit with its routing into the follow-up steps, the mode switch and the
// Google entry (built only when its switch is on). TelaDeEntrada draws it. Main thread only;
// the state may be destroyed while a request runs, and then drops the result.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/account/auth_provider.hpp"
#include "app/account/google_loopback_sign_in.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/task.hpp"

namespace narvo::account {

enum class ModoDeEntrada { entrar, criar };

// Off in the program: no screen offers the Google sign-in.
inline constexpr bool kEntradaPeloGoogle = false;
// From this logical width on, the QR panel stands beside the form (in `entrar` only).
inline constexpr double kLarguraDoPainelDeQr = 1060;

// The text a failure reason shows on the card; none for a cancelled attempt.
std::optional<std::string> mensagemDaFalhaDoGoogle(MotivoDaFalhaDoGoogle motivo);

// A thrown error's text as the card shows it: a leading "Exception: " removed, then the log
// sanitiser, so an address or a token inside never reaches the screen.
std::string textoDoErroLancado(std::string texto);

namespace test {
struct EntradaDeContaTestAccess;
}

class EntradaDeConta {
  // The tests reach its state through it.
  friend struct test::EntradaDeContaTestAccess;

 public:
  enum class Campo { email, senha, confirmacao };

  explicit EntradaDeConta(AuthProvider& auth, bool google = kEntradaPeloGoogle);
  ~EntradaDeConta();
  EntradaDeConta(const EntradaDeConta&) = delete;
  EntradaDeConta& operator=(const EntradaDeConta&) = delete;

  // Set by the screen.
  std::function<void()> aoMudar;                         // redraw
  std::function<void(Campo)> focar;                      // move the keyboard focus
  std::function<core::Task<bool>()> passoDeSegundoFator;  // the follow-up dialogs
  std::function<core::Task<bool>()> passoDeSenhaNova;
  // The Google sign-in for one attempt; its callback runs when the browser hands the code back.
  std::function<std::shared_ptr<GoogleLoopbackSignIn>(std::function<void()> aoReceberCodigo)> criarGoogle;
  std::function<void()> trazerParaFrente;
  // The sign-in request; AuthProvider::login unless replaced.
  std::function<core::Task<bool>(std::string email, std::string senha)> entrarComSenha;

  ModoDeEntrada modo() const { return modo_; }
  const std::string& email() const { return email_; }
  const std::string& senha() const { return senha_; }
  const std::string& confirmacao() const { return confirmacao_; }
  bool ocupado() const { return ocupado_; }
  const std::optional<std::string>& erro() const { return erro_; }
  const std::optional<std::string>& sucesso() const { return sucesso_; }

  // The field texts as typed (the e-mail field already formatted).
  void definirEmail(std::string texto);
  void definirSenha(std::string texto);
  void definirConfirmacao(std::string texto);

  // The three validation rules; none while the show-errors flag is off.
  std::optional<std::string> erroDoEmail() const;
  std::optional<std::string> erroDaSenha() const;
  std::optional<std::string> erroDaConfirmacao() const;

  // The blocked-account banner shows.
  bool mostrarBloqueio() const;
  // The QR panel stands beside the form at this logical width.
  bool mostrarPainelDeQr(double larguraLogica) const;

  // Enter in a field: the next field, or Submit.
  void enterNoCampo(Campo campo);
  core::Task<void> enviar();
  void trocarModo(ModoDeEntrada modo);

  // The Google entry (switch on only).
  bool googleLigado() const { return google_; }
  bool googleRodando() const { return googleRodando_; }
  bool googleTrocando() const { return googleTrocando_; }
  // The waiting panel: a flow runs and no token arrived yet.
  bool aguardandoGoogle() const { return googleRodando_ && !googleTrocando_; }
  core::Task<void> iniciarGoogle();
  core::Task<void> tentarGoogleDeNovo();
  void cancelarGoogle();

 private:
  bool valido() const;
  core::Task<void> entrar(core::LifetimeToken viva);
  core::Task<void> criarConta(core::LifetimeToken viva);
  core::Task<void> fluxoDoGoogle(core::LifetimeToken viva);
  core::Task<void> cancelarEAguardarGoogle();
  void mudou();

  AuthProvider& auth_;
  bool google_;
  ModoDeEntrada modo_ = ModoDeEntrada::entrar;
  std::string email_, senha_, confirmacao_;
  bool mostrarErros_ = false;
  bool ocupado_ = false;
  std::optional<std::string> erro_, sucesso_;
  bool googleRodando_ = false;
  bool googleTrocando_ = false;
  std::shared_ptr<GoogleLoopbackSignIn> fluxoGoogle_;
  std::optional<core::Task<void>> tarefaDoGoogle_;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::account
