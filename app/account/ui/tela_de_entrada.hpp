#pragma once
// The full-window sign-in screen shown while nobody is signed in: one card in two modes (sign in,
// create an account) over a dark radial background, with the QR sign-in panel beside it on wide
// windows in sign-in mode. It draws an EntradaDeConta and finds AuthProvider, XtreamProvider (the
// cloud pull after a QR sign-in) and JanelaDesktop in the provider scope. Controls carry widget
// names ("entrada_email", "entrada_enviar", ...). Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/account/entrada_de_conta.hpp"
#include "app/core/errors/blocked_account_info.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::ui_kit {
class BotaoDesktop;
class CampoDeTextoDesktop;
}  // namespace narvo::ui_kit

namespace narvo::account {

// The banner of a blocked account, named "aviso_de_bloqueio". Main thread only.
class AvisoDeContaBloqueada : public Gtk::Box {
 public:
  explicit AvisoDeContaBloqueada(const core::BlockedAccountInfo& bloqueio);
  Gtk::Label& texto() { return texto_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::Label texto_;
};

class MedidorDeForcaDaSenha;
class PainelDeLoginPorQr;

struct OpcoesDaTelaDeEntrada {
  // The Google entry's switch; off in the program.
  bool google = kEntradaPeloGoogle;
  // With the switch on: the attempt (the program's configuration and browser opener when empty).
  std::function<std::shared_ptr<GoogleLoopbackSignIn>(std::function<void()> aoReceberCodigo)> criarGoogle;
};

namespace test {
struct TelaDeEntradaTestAccess;
}

class TelaDeEntrada : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::TelaDeEntradaTestAccess;

 public:
  explicit TelaDeEntrada(OpcoesDaTelaDeEntrada opcoes = {});
  ~TelaDeEntrada() override;

  EntradaDeConta& estado() { return *estado_; }
  ui_kit::BotaoDesktop& botaoDeEnviar() { return *enviar_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int largura, int& minimo, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& area) override;

 private:
  // The QR panel is on screen (wide window, sign-in mode).
  bool painelDeQrVisivel() const;
  // The card's regions, top to bottom; montarCartao builds the header and calls the rest.
  void montarCartao();
  void montarCampos();
  void montarGoogle();
  void montarRodape();
  void atualizar();
  void focar(EntradaDeConta::Campo campo);
  void sincronizar(const Glib::RefPtr<Gtk::EntryBuffer>& buffer, const std::string& texto);
  // Sizes in logical pixels: applied now and again at every zoom change.
  void escalar(std::function<void()> aplicar);
  // After a zoom change: every size again.
  void seguirZoom();
  void estilo(Gtk::Label& rotulo, ui_kit::Cor cor, double tamanho, int peso = 0);
  Gtk::Label* rotulo(const std::string& texto, ui_kit::Cor cor, double tamanho, int peso = 0);

  std::shared_ptr<AuthProvider> auth_;
  std::unique_ptr<EntradaDeConta> estado_;
  Glib::RefPtr<Gtk::EntryBuffer> textoDoEmail_, textoDaSenha_, textoDaConfirmacao_;
  Gtk::ScrolledWindow coluna_;
  Gtk::Box cartao_;
  Gtk::Label titulo_, subtitulo_;
  Gtk::Box avisos_;
  Gtk::Box linhaDaConfirmacao_;
  ui_kit::CampoDeTextoDesktop* email_ = nullptr;
  ui_kit::CampoDeTextoDesktop* senha_ = nullptr;
  ui_kit::CampoDeTextoDesktop* confirmacao_ = nullptr;
  MedidorDeForcaDaSenha* medidor_ = nullptr;
  ui_kit::BotaoDesktop* esqueci_ = nullptr;
  ui_kit::BotaoDesktop* enviar_ = nullptr;
  ui_kit::BotaoDesktop* google_ = nullptr;
  Gtk::Box aguardandoGoogle_;
  Gtk::Label perguntaDoModo_;
  ui_kit::BotaoDesktop* trocarModo_ = nullptr;
  Gtk::Widget* divisoria_ = nullptr;
  PainelDeLoginPorQr* qr_ = nullptr;
  bool qrAoLado_ = false;
  std::optional<ModoDeEntrada> modoMostrado_;
  bool sincronizando_ = false;
  // The notices as last drawn, so a rebuild only replaces what changed.
  std::optional<std::string> sucessoMostrado_, erroMostrado_;
  bool bloqueioMostrado_ = false;
  std::vector<std::function<void()>> escalas_;
  double escalaAplicada_ = 0;
  bool zoomAgendado_ = false;
  core::LifetimeGuard vida_;
  ui_kit::NotifierConnection ligacao_;
};

}  // namespace narvo::account
