#pragma once
// While a ContentNavigatorMount lives, the navigator it was given is the content navigator of
// NavegacaoDesktop (chaveDoNavegador) and reports to its observer. Main thread only.
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/ui/desktop_content_navigator.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"

namespace narvo::shell {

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
