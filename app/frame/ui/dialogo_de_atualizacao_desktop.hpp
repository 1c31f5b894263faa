#pragma once
// The content-sync dialog's window: the list rows, the progress bar and the buttons of each
// result. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/catalogue_data/atualizacao_de_conteudo.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/barra_de_progresso_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"

namespace narvo::frame {

namespace test {
struct LinhaDoCatalogoTestAccess;
}

// One list's row in the content-sync dialog: state mark, name, and the count with the locale's grouping once known.
class LinhaDoCatalogo : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::LinhaDoCatalogoTestAccess;

 public:
  LinhaDoCatalogo(std::string rotulo, catalogue_data::EstadoDoCatalogo estado, std::optional<std::int64_t> itens);
  // Repaints only when something changed.
  void definir(catalogue_data::EstadoDoCatalogo estado, std::optional<std::int64_t> itens);
  catalogue_data::EstadoDoCatalogo estado() const { return estado_; }
  std::string marca() const;  // the state mark's icon name, "spinner" while downloading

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

}  // namespace narvo::frame

namespace narvo::frame {

using EstadoDaSincronizacao = catalogue_data::ValorObservado<catalogue_data::EstadoDaAtualizacaoDeConteudo>;
using RecargaDoConteudo = std::function<core::Task<catalogue_data::ResultadoDaAtualizacao>()>;

struct SyncDialogOptions {
  std::chrono::milliseconds closeDelay{900};
  core::Clock* clock = nullptr;  // the default clock when null
  catalogue_data::AtualizacaoDeConteudo* refresh = nullptr;  // AtualizacaoDeConteudo::instance() when null
};

namespace test {
struct DialogoDeAtualizacaoDesktopTestAccess;
}

class DialogoDeAtualizacaoDesktop : public ui_kit::DialogoDesktop {
  // The tests reach its state through it.
  friend struct test::DialogoDeAtualizacaoDesktopTestAccess;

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
  ui_kit::BotaoDesktop* botaoSecundario() const { return secundario_; }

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

}  // namespace narvo::frame
