#pragma once
// The navigation state's navigator interface over the kit's DesktopNavigator, and the route of a
// page (rotaDePaginaDesktop): the page's view fades in and slides up from 1.5 % of its height on
// the frame clock. While a ContentNavigatorMount lives, the navigator it was given is the
// content navigator of NavegacaoDesktop (chaveDoNavegador) and reports to its observer.
#include <gtkmm/box.h>

#include <memory>

#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::shell {

inline constexpr int kEntradaDaPaginaMs = 160;
inline constexpr int kSaidaDaPaginaMs = 220;

// The view of a page route: the page built with `contexto`, faded and slid in once mapped.
class DesktopPageRoute : public Gtk::Box {
 public:
  DesktopPageRoute(const PaginaPtr& pagina, Gtk::Widget& contexto);

 protected:
  void on_map() override;

 private:
  std::unique_ptr<Gtk::Widget> conteudo_;
  ui_kit::FrameTicker tique_{*this};
};

std::unique_ptr<Gtk::Widget> rotaDePaginaDesktop(const PaginaPtr& pagina, Gtk::Widget& contexto);

class DesktopContentNavigator final : public PageNavigator {
 public:
  explicit DesktopContentNavigator(ui_kit::DesktopNavigator& navegador) : navegador_(navegador) {}
  core::Task<std::any> empurrarPagina(PaginaPtr pagina) override;
  void desempilhar() override { navegador_.desempilhar(); }
  void desempilharAtePrimeira() override { navegador_.voltarAtePrimeira(); }

 private:
  ui_kit::DesktopNavigator& navegador_;
};

// Held beside the navigator and destroyed before it; unmounting closes the pages over the section.
class ContentNavigatorMount {
 public:
  ContentNavigatorMount(NavegacaoDesktop& navegacao, ui_kit::DesktopNavigator& navegador);
  ~ContentNavigatorMount();
  ContentNavigatorMount(const ContentNavigatorMount&) = delete;
  ContentNavigatorMount& operator=(const ContentNavigatorMount&) = delete;

 private:
  NavegacaoDesktop& navegacao_;
  ui_kit::DesktopNavigator& navegador_;
  DesktopContentNavigator adaptador_;
};

}  // namespace narvo::shell
