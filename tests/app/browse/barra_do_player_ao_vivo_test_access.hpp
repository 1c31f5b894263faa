#pragma once
// The inline player bar's buttons, slider and icons as the tests reach them: test support, outside the product class.
#include <string>

#include "app/browse/ui/barra_do_player_ao_vivo.hpp"

namespace narvo::browse::test {

struct BarraDoPlayerAoVivoTestAccess {
  using Bar = BarraDoPlayerAoVivo;
  static ui_kit::BotaoDeIconeDesktop& playButton(Bar& b) { return b.tocar_; }
  static ui_kit::BotaoDeIconeDesktop& previousButton(Bar& b) { return b.anterior_; }
  static ui_kit::BotaoDeIconeDesktop& nextButton(Bar& b) { return b.proximo_; }
  static ui_kit::BotaoDeIconeDesktop& muteButton(Bar& b) { return b.mudo_; }
  static ui_kit::BotaoDeIconeDesktop& fullscreenButton(Bar& b) { return b.telaCheia_; }
  static SliderDeVolumeAoVivo& slider(Bar& b) { return b.slider_; }
  static const std::string& muteIcon(const Bar& b) { return b.iconeDoMudo_; }
  static const std::string& playIcon(const Bar& b) { return b.iconeDeTocar_; }
};

}  // namespace narvo::browse::test
