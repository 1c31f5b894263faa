#pragma once
// What the content navigator tells the navigation state: the pages it pushed, popped and
// removed, recorded after the current frame. Main thread only.
#include <any>

#include "app/ui_kit/route_observer.hpp"

namespace narvo::shell {

class NavegacaoDesktop;

class ObservadorDaNavegacaoDesktop final : public ui_kit::RouteObserver {
 public:
  explicit ObservadorDaNavegacaoDesktop(NavegacaoDesktop& navegacao) : navegacao_(navegacao) {}
  void rotaEmpilhada(const std::any& argumentos) override;
  void rotaDesempilhada(const std::any& argumentos) override;
  void rotaRemovida(const std::any& argumentos) override;

 private:
  NavegacaoDesktop& navegacao_;
};

}  // namespace narvo::shell
