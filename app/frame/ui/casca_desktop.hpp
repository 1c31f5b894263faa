#pragma once
// The main shell a signed-in user works in: the sidebar of sections, the top bar (sidebar,
// back and forward buttons, the search field, the reload control, the account button) and the
// content navigator, whose first route keeps one page per visited section and over which pages
// are pushed. It takes the focus when shown, adds Escape as back while a page is open, "/" as
// search and the mouse's back and forward buttons, hosts the search palette, and fills the
// shell's slots of AcoesDesktop while it is mounted. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/frame/regras_da_casca.hpp"
#include "app/frame/ui/shell_shortcuts.hpp"
#include "app/shell/ui/content_navigator_mount.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::catalogue {
class XtreamProvider;
}
namespace narvo::account {
class AuthProvider;
}
namespace narvo::catalogue_data {
class AtualizacaoDeConteudo;
}
namespace narvo::core {
class SettingsProvider;
}

namespace narvo::settings {
class ProfileAvatar;
}
namespace narvo::shell {
class PreferenciasDesktop;
}
namespace narvo::frame {

// The section page builder: the page of a section, built in `contexto`.
using ConstrutorDaSecao = std::function<std::unique_ptr<Gtk::Widget>(Gtk::Widget& contexto, shell::SecaoDesktop secao)>;

// The localized label of a section.
std::string rotuloDaSecao(shell::SecaoDesktop secao);

// The first route of the content navigator: one page per visited section, built on the first
// visit and kept; only the current one is shown (the others are neither painted, hit nor
// focused), fading in over 180 ms when it becomes current.
class PaginasDasSecoes : public Gtk::Grid {
 public:
  PaginasDasSecoes(shell::NavegacaoDesktop& navegacao, ConstrutorDaSecao construtor);
  Gtk::Widget* pagina(shell::SecaoDesktop secao) const;
  int construidas() const { return static_cast<int>(paginas_.size()); }
  std::vector<shell::SecaoDesktop> ordemDasVisitas() const { return ordem_; }
  // Drops every built page and builds the current one again (their texts are those of the
  // language they were built in; their state lives in the providers and the navigation).
  void reconstruirTodas();

 private:
  void aoMudarDeSecao();
  bool ancorada();

  shell::NavegacaoDesktop& navegacao_;
  ConstrutorDaSecao construtor_;
  std::map<shell::SecaoDesktop, std::unique_ptr<Gtk::Widget>> paginas_;
  std::vector<shell::SecaoDesktop> ordem_;
  std::optional<shell::SecaoDesktop> atual_;
  ui_kit::FrameTicker tique_{*this};
  ui_kit::NotifierConnection ligacao_;
};

// One sidebar entry (42 px high).
class SidebarEntry : public ui_kit::AreaInterativaDesktop {
 public:
  SidebarEntry(const ItemDaBarraLateral& item, std::function<void()> aoEscolher);
  void definir(bool selecionada, bool expandida);
  // The downloads badge (0: hidden).
  void definirContagem(int quantidade);
  shell::SecaoDesktop secao() const { return item_.secao; }
  bool selecionada() const { return selecionada_; }
  const std::string& rotulo() const { return rotulo_; }
  bool mostraRotulo() const;
  int contagem() const { return contagem_; }

 private:
  void redesenhar(const ui_kit::EstadoDaInteracao& estado);
  ItemDaBarraLateral item_;
  std::string rotulo_;
  bool selecionada_ = false;
  bool expandida_ = true;
  int contagem_ = 0;
  Gtk::Overlay sobreposicao_;
  Gtk::Box fundo_;
  Gtk::Box barra_;
  Gtk::Box linha_;
  Gtk::Overlay caixaDoIcone_;
  Gtk::Label* icone_ = nullptr;
  Gtk::Label selo_;
  Gtk::Label texto_;
  Gtk::Label dica_;
  ui_kit::FrameTicker tiqueDaBarra_{barra_};
  double opacidadeDaBarra_ = 0;
};

class BarraLateralDesktop : public Gtk::Box {
 public:
  BarraLateralDesktop(shell::NavegacaoDesktop& navegacao, std::shared_ptr<shell::PreferenciasDesktop> preferencias);
  // The window's logical width (the breakpoint).
  void definirLargura(double larguraLogica);
  bool expandida() const { return expandida_; }
  int larguraAlvo() const;
  std::vector<SidebarEntry*> entradas() const { return entradas_; }
  SidebarEntry* entrada(shell::SecaoDesktop secao) const;
  void definirContagemDeDownloads(int quantidade);

 private:
  void atualizar();
  void animarLargura(int de, int para);

  shell::NavegacaoDesktop& navegacao_;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias_;
  double largura_ = 0;
  bool expandida_ = true;
  bool primeira_ = true;
  int larguraMostrada_ = kLateralExpandida;
  Gtk::Box conteudo_;
  Gtk::ScrolledWindow rolagem_;
  Gtk::Box coluna_;
  Gtk::Box separador_;
  std::vector<SidebarEntry*> entradas_;
  ui_kit::FrameTicker tique_{*this};
  ui_kit::NotifierConnection ligacaoDaNavegacao_, ligacaoDasPreferencias_;
};

// Not a text field: a click opens the search palette.
class CampoDeBuscaDesktop : public ui_kit::AreaInterativaDesktop {
 public:
  explicit CampoDeBuscaDesktop(shell::NavegacaoDesktop& navegacao);

 protected:
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;

 private:
  Gtk::Box caixa_;
};

// The reload button, or a small spinner while a catalogue refresh runs.
class BotaoDeRecarregar : public Gtk::Box {
 public:
  BotaoDeRecarregar(std::shared_ptr<catalogue_data::AtualizacaoDeConteudo> atualizacao, std::shared_ptr<shell::AcoesDesktop> acoes);
  bool atualizando() const { return atualizando_; }

 private:
  void atualizar();
  std::shared_ptr<catalogue_data::AtualizacaoDeConteudo> atualizacao_;
  std::unique_ptr<ui_kit::BotaoDeIconeDesktop> botao_;
  Gtk::Box caixaDoSpinner_;
  Gtk::Spinner spinner_;
  bool atualizando_ = false;
  ui_kit::NotifierConnection ligacao_;
};

// The active account's avatar (and, when wide, its name and an arrow); opens the account menu.
class BotaoDaConta : public ui_kit::AreaInterativaDesktop {
 public:
  BotaoDaConta(std::shared_ptr<catalogue::XtreamProvider> provedor, std::function<void(ui_kit::Ponto)> abrirMenu);
  void definirLargura(double larguraLogica);
  bool largo() const { return largo_; }
  std::string nome() const { return nome_.get_text(); }
  settings::ProfileAvatar& avatar() { return *avatar_; }
  // The menu's anchor: 6 px below the bottom-right corner, in window coordinates.
  ui_kit::Ponto ancoraDoMenu();

 private:
  void atualizar();
  std::shared_ptr<catalogue::XtreamProvider> provedor_;
  bool largo_ = true;
  Gtk::Box linha_;
  settings::ProfileAvatar* avatar_ = nullptr;
  Gtk::Label nome_;
  Gtk::Label* seta_ = nullptr;
  ui_kit::NotifierConnection ligacao_;
};

class BarraSuperiorDesktop : public Gtk::Box {
 public:
  BarraSuperiorDesktop(shell::NavegacaoDesktop& navegacao, std::shared_ptr<shell::PreferenciasDesktop> preferencias,
                       std::unique_ptr<BotaoDeRecarregar> recarregar, std::unique_ptr<BotaoDaConta> conta);
  void definirLargura(double larguraLogica);
  ui_kit::BotaoDeIconeDesktop& botaoDaLateral() { return lateral_; }
  ui_kit::BotaoDeIconeDesktop& botaoDeVoltar() { return voltar_; }
  ui_kit::BotaoDeIconeDesktop& botaoDeAvancar() { return avancar_; }
  CampoDeBuscaDesktop& campoDeBusca() { return busca_; }
  BotaoDeRecarregar& recarregar() { return *recarregar_; }
  BotaoDaConta& conta() { return *conta_; }

 private:
  void atualizar();
  shell::NavegacaoDesktop& navegacao_;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias_;
  double largura_ = 0;
  ui_kit::BotaoDeIconeDesktop lateral_;
  ui_kit::BotaoDeIconeDesktop voltar_;
  ui_kit::BotaoDeIconeDesktop avancar_;
  Gtk::Box areaDaBusca_;
  CampoDeBuscaDesktop busca_;
  std::unique_ptr<BotaoDeRecarregar> recarregar_;
  std::unique_ptr<BotaoDaConta> conta_;
  ui_kit::NotifierConnection ligacaoDaNavegacao_, ligacaoDasPreferencias_;
};

// What the shell reaches outside the provider scope; tests replace parts of it.
struct ShellEnvironment {
  // The search palette (showSearchDialog) with the shell as context and the pending text;
  // without one, nothing opens.
  std::function<core::Task<void>(Gtk::Widget* contexto, std::optional<std::string> texto)> mostrarBusca;
  // The sign-out confirmation (confirmSignOut); a plain confirmation and logout when empty.
  std::function<core::Task<void>(Gtk::Widget* contexto)> confirmarSaida;
  // The shortcut help and the content-sync dialog; nothing when empty.
  std::function<core::Task<void>(Gtk::Widget* contexto)> mostrarAtalhos;
  std::function<core::Task<void>(Gtk::Widget* contexto)> mostrarSincronizacao;
};
// What the program's shell uses; the dialogs' issues fill these in one place.
ShellEnvironment& ambientePadraoDaCasca();

class CascaDesktop : public Gtk::EventBox {
 public:
  explicit CascaDesktop(ConstrutorDaSecao construtorDaSecao, std::optional<ShellEnvironment> ambiente = std::nullopt);
  ~CascaDesktop() override;

  // The search host (NavegacaoDesktop.hospedeDaBusca).
  core::Task<void> openSearchPaletteWithQuery();
  bool buscaAberta() const { return buscaAberta_; }
  // The account menu at a window position.
  core::Task<void> abrirMenuDaConta(ui_kit::Ponto posicao);

  shell::NavegacaoDesktop& navegacao() { return *navegacao_; }
  BarraLateralDesktop& barraLateral() { return *lateral_; }
  BarraSuperiorDesktop& barraSuperior() { return *superior_; }
  ui_kit::DesktopNavigator& navegadorDeConteudo() { return conteudo_; }
  PaginasDasSecoes& paginas() { return *paginas_; }

  // The key rules, as the key handler runs them (true: handled).
  bool tratarTecla(GdkEventKey* evento);

 protected:
  void on_map() override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  void preencherAcoes();
  void esvaziarAcoes();
  void construirBarras();
  // A new zoom builds the bars and the section pages again, once, on the next turn.
  void agendarNovaEscala();
  void aoMudarDeIdioma();

  ShellEnvironment ambiente_;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao_;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias_;
  std::shared_ptr<shell::AcoesDesktop> acoes_;
  std::shared_ptr<catalogue::XtreamProvider> provedor_;
  bool buscaAberta_ = false;
  bool focoInicial_ = false;
  double larguraLogica_ = 0;
  double escalaDasBarras_ = 1.0;
  bool novaEscalaAgendada_ = false;
  // The texts the bars and the pages were built with.
  l10n::AppLocalizationsPtr idiomaDasBarras_;
  std::shared_ptr<core::SettingsProvider> ajustes_;
  ui_kit::NotifierConnection ligacaoDoIdioma_;
  // The binding's metrics listener: a zoom change lays the shell out again, which builds it anew.
  std::uint64_t ouvinteDaEscala_ = 0;
  Gtk::Box linha_;
  std::unique_ptr<BarraLateralDesktop> lateral_;
  Gtk::Box divisoria_;
  Gtk::Box coluna_;
  std::unique_ptr<BarraSuperiorDesktop> superior_;
  ui_kit::DesktopNavigator conteudo_{false};
  PaginasDasSecoes* paginas_ = nullptr;
  std::unique_ptr<shell::ContentNavigatorMount> montagem_;
  Glib::RefPtr<Gtk::GestureMultiPress> gestoDoMouse_;
  ui_kit::NotifierConnection ligacaoDosDownloads_;
  std::unique_ptr<ShellShortcuts> atalhos_;
  core::LifetimeGuard vivo_;
};

}  // namespace narvo::frame
