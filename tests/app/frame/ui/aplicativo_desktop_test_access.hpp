#pragma once
// What the tests read of AplicativoDesktop: test support, outside the product class.
#include "app/frame/ui/aplicativo_desktop.hpp"

namespace narvo::frame::test {

struct AplicativoDesktopTestAccess {
  static l10n::LocalizationController& localization(AplicativoDesktop& t) { return *t.localizacao_; }
  // The root navigator: pages, dialogs, menus and the one toast of the application.
  static ui_kit::DesktopNavigator& navigator(AplicativoDesktop& t) { return t.navegador_; }
  static PortaoDeAtualizacaoObrigatoria& updateGate(AplicativoDesktop& t) { return *t.portao_; }
  // dialogoDeAtualizacaoAberto: the update dialog is open.
  static bool updateDialogOpen(const AplicativoDesktop& t) { return t.aviso_->dialogOpen(); }
  static BarraDeTituloDesktop& titleBar(AplicativoDesktop& t) { return t.barra_; }
  // The zoom the frame was last laid out with (the desktop preference's).
  static double appliedZoom(const AplicativoDesktop& t) { return t.zoomAplicado_; }
  // What the screens see of the window at that zoom (aplicarZoom over the window's metrics).
  static ui_kit::MediaMetrics metrics(const AplicativoDesktop& t) { return t.metricas(); }
};

}  // namespace narvo::frame::test
