#pragma once
// While a ContentNavigatorMount lives, the navigator it was given is the content navigator of
// NavegacaoDesktop (chaveDoNavegador) and reports to its observer. Main thread only.
#include <any>

#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/page_navigator.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"

namespace narvo::shell {

inline constexpr int kSaidaDaPaginaMs = 220;

// The navigation state's navigator interface over the kit's DesktopNavigator: each page goes in
// on its own route (rotaDePaginaDesktop). Main thread only.
class DesktopContentNavigator final : public PageNavigator {
 public:
  explicit DesktopContentNavigator(ui_kit::DesktopNavigator& navegador) : navegador_(navegador) {}
  core::Task<std::any> pushPage(PaginaPtr page) override;
  void pop() override { navegador_.pop(); }
  void popToFirst() override { navegador_.popToFirst(); }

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
