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

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/frame/regras_da_casca.hpp"
#include "app/frame/ui/barra_lateral_desktop.hpp"
#include "app/frame/ui/barra_superior_desktop.hpp"
#include "app/frame/ui/paginas_das_secoes.hpp"
#include "app/frame/ui/shell_shortcuts.hpp"
#include "app/shell/ui/content_navigator_mount.hpp"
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
namespace narvo::core {
class SettingsProvider;
}
namespace narvo::library {
class DownloadsProvider;
}
namespace narvo::shell {
class PreferenciasDesktop;
}
namespace narvo::frame {

// What the shell reaches outside the provider scope; tests replace parts of it.
struct ShellEnvironment {
  // The search palette (showSearchDialog) with the shell as context and the pending text;
  // without one, nothing opens.
  std::function<core::Task<void>(Gtk::Widget* context, std::optional<std::string> text)> showSearch;
  // The sign-out confirmation (confirmSignOut); a plain confirmation and logout when empty.
  std::function<core::Task<void>(Gtk::Widget* context)> confirmSignOut;
  // The shortcut help and the content-sync dialog; nothing when empty.
  std::function<core::Task<void>(Gtk::Widget* context)> showShortcuts;
  std::function<core::Task<void>(Gtk::Widget* context)> showSync;
};
// What the program's shell uses; the dialogs' issues fill these in one place.
ShellEnvironment& ambientePadraoDaCasca();

namespace test {
struct CascaDesktopTestAccess;
}

class CascaDesktop : public Gtk::EventBox {
  // The tests reach its state through it.
  friend struct test::CascaDesktopTestAccess;

 public:
  explicit CascaDesktop(ConstrutorDaSecao construtorDaSecao, std::optional<ShellEnvironment> ambiente = std::nullopt);
  ~CascaDesktop() override;

  // The search host (NavegacaoDesktop.hospedeDaBusca).
  core::Task<void> openSearchPaletteWithQuery();
  bool buscaAberta() const { return buscaAberta_; }
  // The account menu at a window position.
  core::Task<void> abrirMenuDaConta(ui_kit::Ponto posicao);

  shell::NavegacaoDesktop& navegacao() { return *navegacao_; }
  ui_kit::DesktopNavigator& navegadorDeConteudo() { return conteudo_; }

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
  // The queue whose failure texts the shell shows as error toasts: the scope's (held) or the
  // process's, and the listener's id.
  std::shared_ptr<library::DownloadsProvider> filaDoEscopo_;
  library::DownloadsProvider* filaDasMensagens_ = nullptr;
  std::uint64_t ouvinteDasMensagens_ = 0;
  std::unique_ptr<ShellShortcuts> atalhos_;
  core::LifetimeGuard vivo_;
};

}  // namespace narvo::frame
