#pragma once
// The player page's model and overlays as the window tests and the player benchmarks reach
// them: test support, outside the product class.
#include "app/playback/player_screen.hpp"
#include "app/playback/ui/player_auto_hide.hpp"
#include "app/playback/ui/player_bottom_bar.hpp"
#include "app/playback/ui/player_info_panel.hpp"
#include "app/playback/ui/player_screen_view.hpp"
#include "app/playback/ui/player_top_bar.hpp"
#include "app/ui_kit/ui/indicador_de_buffer.hpp"

namespace narvo::playback::test {

struct PlayerScreenViewTestAccess {
  static PlayerScreen& screen(PlayerScreenView& v) { return *v.screen_; }
  static PlayerTopBar& topBar(PlayerScreenView& v) { return *v.barraSuperior_; }
  static PlayerBottomBar& bottomBar(PlayerScreenView& v) { return *v.barraInferior_; }
  static PlayerAutoHide& bottomAutoHide(PlayerScreenView& v) { return *v.ocultarBase_; }
  static PlayerInfoPanel& infoPanel(PlayerScreenView& v) { return *v.painelDeInformacoes_; }
  static Gtk::Widget& bufferIndicator(PlayerScreenView& v) { return *v.indicador_; }
};

}  // namespace narvo::playback::test
