#pragma once
// The app-update dialog: what the self-update service offers and where its run stands (notes,
// download progress, installing, the failure), with the buttons of each phase. Once shown it
// cannot be dismissed: no close button, Escape, barrier or back; it ends when the user quits
// from it or the installed update closes the application. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"
#include "app/core/update/atualizacao_do_app.hpp"
#include "app/shell/conteudo_da_atualizacao.hpp"
#include "app/ui_kit/ui/barra_de_progresso_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::ui_kit {
class DesktopNavigator;
}

namespace narvo::frame {

// A label aligned left that wraps at whatever width it gets.
void textoQueQuebra(Gtk::Label& rotulo);

// The release-notes box: a label in upper case over the notes, at most 190 px high, scrolling.
class CaixaDeNotas : public Gtk::Box {
 public:
  CaixaDeNotas(const std::string& rotulo, const std::string& notas);
  void definir(const std::string& rotulo, const std::string& notas);
  std::string rotulo() const { return rotulo_.get_text(); }
  std::string notas() const { return notas_.get_text(); }

 protected:
  void on_size_allocate(Gtk::Allocation& alocacao) override;

 private:
  Gtk::ScrolledWindow rolagem_;
  Gtk::Box dentro_;
  Gtk::Label rotulo_, notas_;
};

// The dialog's content under its header; made before the frame, which holds it.
class ConteudoDaAtualizacao : public Gtk::Box {
 public:
  ConteudoDaAtualizacao();
  CaixaDeNotas caixa{"", ""};
  Gtk::Box download{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label baixando, progresso;
  ui_kit::BarraDeProgressoDesktop barraDoDownload{0.0, false};
  Gtk::Box instalacao{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label instalando, notaDaInstalacao;
  ui_kit::BarraDeProgressoDesktop barraDaInstalacao{std::nullopt, false};
  Gtk::Label falha;
};

// How the exit button leaves; the window's close request (with its guard) when empty.
struct UpdateDialogOptions {
  std::function<core::Task<void>()> exit;
};

namespace test {
struct DialogoDeAtualizacaoDoAppTestAccess;
}

class DialogoDeAtualizacaoDoApp : public ui_kit::DialogoDesktop {
  // The tests reach its state through it.
  friend struct test::DialogoDeAtualizacaoDoAppTestAccess;

 public:
  DialogoDeAtualizacaoDoApp(ui_kit::DialogContextPtr contexto, std::shared_ptr<core::AtualizacaoDoApp> servico,
                            UpdateDialogOptions opcoes = {});

 private:
  // Cancels the service's running download token, when there is one not cancelled yet.
  static void cancelarDownload(core::AtualizacaoDoApp& servico) { servico.cancelarDownload(); }
  DialogoDeAtualizacaoDoApp(ui_kit::DialogContextPtr contexto, std::shared_ptr<core::AtualizacaoDoApp> servico,
                            UpdateDialogOptions opcoes, ConteudoDaAtualizacao* conteudo);
  void atualizar();
  void definirBotoes(shell::UpdateButtons botoes);

  std::shared_ptr<core::AtualizacaoDoApp> servico_;
  UpdateDialogOptions opcoes_;
  ConteudoDaAtualizacao* c_;
  std::optional<shell::UpdateButtons> botoesMostrados_;
  shell::UpdateButtons botoes_ = shell::UpdateButtons::sairEAtualizar;
  std::optional<double> valorDaBarra_;
  ui_kit::BotaoDesktop* primario_ = nullptr;
  ui_kit::BotaoDesktop* secundario_ = nullptr;
  ui_kit::NotifierConnection ligacao_;
};

// Shows the dialog for the service over the navigator's pages, with a barrier that does not
// dismiss it; completes when it closes (the navigator going away closes it).
core::Task<void> mostrarDialogoDeAtualizacao(Gtk::Widget* contexto, std::shared_ptr<core::AtualizacaoDoApp> servico,
                                             UpdateDialogOptions opcoes = {});
core::Task<void> mostrarDialogoDeAtualizacaoEm(ui_kit::DesktopNavigator* navegador,
                                               std::shared_ptr<core::AtualizacaoDoApp> servico,
                                               UpdateDialogOptions opcoes = {});

}  // namespace narvo::frame
