#pragma once
// The navigation state's navigator interface over the kit's DesktopNavigator: each page goes in
// on its own route (rotaDePaginaDesktop). Main thread only.
#include <any>

#include "app/shell/page_navigator.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"

namespace narvo::shell {

inline constexpr int kSaidaDaPaginaMs = 220;

class DesktopContentNavigator final : public PageNavigator {
 public:
  explicit DesktopContentNavigator(ui_kit::DesktopNavigator& navegador) : navegador_(navegador) {}
  core::Task<std::any> pushPage(PaginaPtr page) override;
  void pop() override { navegador_.pop(); }
  void popToFirst() override { navegador_.popToFirst(); }

 private:
  ui_kit::DesktopNavigator& navegador_;
};

}  // namespace narvo::shell
