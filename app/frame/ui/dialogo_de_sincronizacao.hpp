#pragma once
// The content-sync dialog: runs the full catalogue refresh of the active server account and
// shows it list by list (series, movies, channels), then while the local catalogue is
// rewritten, then its result. While the refresh runs it cannot be closed; a success closes it
// after a short delay, a partial or failed one waits for the user. At most one is open at a time.
// Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/catalogue_data/atualizacao_de_conteudo.hpp"
#include "app/catalogue_data/estado_da_atualizacao_de_conteudo.hpp"
#include "app/catalogue_data/valor_observado.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/barra_de_progresso_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::frame {

using EstadoDaSincronizacao = catalogue_data::ValorObservado<catalogue_data::EstadoDaAtualizacaoDeConteudo>;
using RecargaDoConteudo = std::function<core::Task<catalogue_data::ResultadoDaAtualizacao>()>;

// What the header shows for a state and a stored result (none while the refresh runs).
std::string tituloDaSincronizacao(const l10n::AppLocalizations& textos, std::optional<catalogue_data::ResultadoDaAtualizacao> resultado);
// Empty for a success.
std::string textoDaSincronizacao(const l10n::AppLocalizations& textos, const catalogue_data::EstadoDaAtualizacaoDeConteudo& estado,
                                 std::optional<catalogue_data::ResultadoDaAtualizacao> resultado);
struct SyncIcon {
  std::string nome;
  ui_kit::Cor cor;
};
SyncIcon iconeDaSincronizacao(std::optional<catalogue_data::ResultadoDaAtualizacao> resultado);

// One list's row: state mark, name, and the count with the locale's grouping once known.
class LinhaDoCatalogo : public Gtk::Box {
 public:
  LinhaDoCatalogo(std::string rotulo, catalogue_data::EstadoDoCatalogo estado, std::optional<std::int64_t> itens);
  // Repaints only when something changed.
  void definir(catalogue_data::EstadoDoCatalogo estado, std::optional<std::int64_t> itens);
  catalogue_data::EstadoDoCatalogo estado() const { return estado_; }
  std::string textoDaContagem() const { return contagem_.get_visible() ? contagem_.get_text() : ""; }
  std::string marca() const;  // the state mark's icon name, "spinner" while downloading
  int repinturas() const { return repinturas_; }

 private:
  void pintar();
  catalogue_data::EstadoDoCatalogo estado_;
  std::optional<std::int64_t> itens_;
  Gtk::Box marca_;
  Gtk::Label* icone_ = nullptr;
  Gtk::Spinner giro_;
  Gtk::Label rotulo_, contagem_;
  int repinturas_ = 0;
};

struct SyncDialogOptions {
  std::chrono::milliseconds atrasoDoFechamento{900};
  core::Clock* relogio = nullptr;  // the default clock when null
  catalogue_data::AtualizacaoDeConteudo* atualizacao = nullptr;  // AtualizacaoDeConteudo::instance() when null
};

class DialogoDeAtualizacaoDesktop : public ui_kit::DialogoDesktop {
 public:
  DialogoDeAtualizacaoDesktop(ui_kit::DialogContextPtr contexto, EstadoDaSincronizacao& estado,
                              RecargaDoConteudo recarregar, SyncDialogOptions opcoes = {});
  ~DialogoDeAtualizacaoDesktop() override;

  // Runs the refresh (again) and stores its result; started when the dialog is made and by retry.
  core::Task<void> executar();
  // Closes the dialog once; later calls do nothing.
  void fechar();
  void limparResultado();
  void guardarResultado(catalogue_data::ResultadoDaAtualizacao resultado);

  std::optional<catalogue_data::ResultadoDaAtualizacao> resultado() const { return resultado_; }
  bool fechado() const { return fechado_; }
  const LinhaDoCatalogo& linha(catalogue_data::TipoDeCatalogo tipo) const;
  ui_kit::BarraDeProgressoDesktop& barra() { return c_->barra; }
  double progressoMostrado() const { return progresso_; }
  bool mostraDica() const { return c_->dica.get_visible(); }
  ui_kit::BotaoDesktop* botaoPrimario() const { return primario_; }
  ui_kit::BotaoDesktop* botaoSecundario() const { return secundario_; }
  int repinturasDaBarra() const { return repinturasDaBarra_; }

  struct Conteudo : Gtk::Box {
    Conteudo();
    LinhaDoCatalogo series, filmes, canais;
    ui_kit::BarraDeProgressoDesktop barra{0.04, false};
    Gtk::Label dica;
  };

 private:
  DialogoDeAtualizacaoDesktop(ui_kit::DialogContextPtr contexto, EstadoDaSincronizacao& estado,
                              RecargaDoConteudo recarregar, SyncDialogOptions opcoes, Conteudo* conteudo);
  void atualizar();
  void definirBotoes();

  ui_kit::DialogContextPtr contexto_;
  EstadoDaSincronizacao& estado_;
  RecargaDoConteudo recarregar_;
  SyncDialogOptions opcoes_;
  Conteudo* c_;
  std::optional<catalogue_data::ResultadoDaAtualizacao> resultado_;
  std::optional<std::optional<catalogue_data::ResultadoDaAtualizacao>> botoesDe_;
  bool fechado_ = false;
  double progresso_ = -1;
  int repinturasDaBarra_ = 0;
  ui_kit::BotaoDesktop* primario_ = nullptr;
  ui_kit::BotaoDesktop* secundario_ = nullptr;
  ui_kit::NotifierConnection ligacao_;
  core::LifetimeGuard montado_;
};

// The dialog for the refresh of `AtualizacaoDeConteudo` over that provider, closing 900 ms after
// a success.
Gtk::Widget* construirDialogoDeSincronizacao(ui_kit::DialogContextPtr contexto, catalogue_data::AtualizacaoDeConteudo& atualizacao,
                                             std::shared_ptr<catalogue::XtreamProvider> provedor,
                                             SyncDialogOptions opcoes = {});

// Opens the dialog over the whole application unless one is already open (then it returns at
// once); completes when it has closed. The provider is the context's scope's XtreamProvider.
core::Task<void> mostrarDialogoDeSincronizacao(Gtk::Widget* contexto, SyncDialogOptions opcoes = {});
// Whether a content-sync dialog is open (the flag the whole application shares).
bool dialogoDeSincronizacaoAberto();
// The shell's callback for AcoesDesktop.recarregarConteudo.
core::Task<void> abrirDialogoDeSincronizacao(Gtk::Widget* casca);

}  // namespace narvo::frame
