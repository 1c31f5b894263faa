#pragma once
// The add-source form: an Xtream account or an M3U link, with its help panel, its error box and
// a corner button (back, or skip for the first source). Main thread only.
#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <string>

#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/task.hpp"
#include "app/settings/formulario_do_servidor.hpp"

namespace narvo::ui_kit {
class BotaoDesktop;
class CampoDeTextoDesktop;
}

namespace narvo::settings {

struct OpcoesDaTelaDeLogin {
  bool isFirstSource = false;
  std::function<void()> onAdded;
  std::function<void()> onBack;  // a back corner button, when not the first source
  std::function<void()> onSkip;  // a skip corner button, for the first source
};

namespace test {
struct ServerLoginScreenTestAccess;
}

class ServerLoginScreen : public Gtk::Overlay {
  // The tests reach its state through it.
  friend struct test::ServerLoginScreenTestAccess;

 public:
  explicit ServerLoginScreen(OpcoesDaTelaDeLogin opcoes);
  ~ServerLoginScreen() override;

  void submit();
  void applyPastedLink();
  bool isLinkOnly() const { return formulario_->isLinkOnly(); }
  // The paste button's action with a given text (the clipboard's, trimmed by the caller).
  void paste(const std::string& texto);
  const FormularioDoServidor& form() const { return *formulario_; }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  bool painelDeAjudaVisivel() const;
  struct Textos;
  static Textos textos();
  // The screen's regions, built once by the constructor in this order.
  Gtk::Box* montarFormulario(const Textos& t);
  void montarCaixaDeErro();
  void montarCampos(Gtk::Box& coluna, const Textos& t);
  void montarPainelDeAjuda(const Textos& t);
  void montarBotaoDoCanto(const Textos& t);
  core::Task<void> enviar(core::LifetimeToken viva);
  void lerCampos();
  void escreverCampos();
  void atualizar();
  OpcoesDaTelaDeLogin o_;
  std::shared_ptr<FormularioDoServidor> formulario_ = std::make_shared<FormularioDoServidor>();
  Glib::RefPtr<Gtk::EntryBuffer> perfil_, usuario_, senha_, servidor_;
  ui_kit::CampoDeTextoDesktop* campoPerfil_ = nullptr;
  ui_kit::CampoDeTextoDesktop* campoUsuario_ = nullptr;
  ui_kit::CampoDeTextoDesktop* campoSenha_ = nullptr;
  ui_kit::CampoDeTextoDesktop* campoServidor_ = nullptr;
  ui_kit::BotaoDesktop* botao_ = nullptr;
  Gtk::Box* caixaDeErro_ = nullptr;
  Gtk::Label* textoDeErro_ = nullptr;
  Gtk::Label* avisoDeHttp_ = nullptr;
  Gtk::Box* caixaDeVencida_ = nullptr;
  Gtk::Widget* ajuda_ = nullptr;
  Gtk::Widget* divisor_ = nullptr;
  Gtk::Box* linha_ = nullptr;
  bool escrevendo_ = false;
  bool larga_ = false;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::settings
