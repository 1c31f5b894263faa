#include "app/shell/ui/content_navigator_mount.hpp"

namespace narvo::shell {

ContentNavigatorMount::ContentNavigatorMount(NavegacaoDesktop& navegacao,
                                                             ui_kit::DesktopNavigator& navegador)
    : navegacao_(navegacao), navegador_(navegador), adaptador_(navegador) {
  navegador_.addObserver(&navegacao_.observador());
  navegacao_.chaveDoNavegador.current = &adaptador_;
}

ContentNavigatorMount::~ContentNavigatorMount() {
  // Its pages go with it and are not offered to forward.
  if (navegacao_.chaveDoNavegador.current == &adaptador_) navegacao_.fecharPaginas();
  if (navegacao_.chaveDoNavegador.current == &adaptador_) navegacao_.chaveDoNavegador.current = nullptr;
  navegador_.removeObserver(&navegacao_.observador());
}

}  // namespace narvo::shell
