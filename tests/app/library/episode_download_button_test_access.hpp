#pragma once
// The episode download button's shown state and inner button as the window tests reach them:
// test support, outside the product class.
#include "app/library/ui/episode_download_button.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"

namespace narvo::library::test {

struct EpisodeDownloadButtonTestAccess {
  static const EpisodeDownloadButtonState& state(const EpisodeDownloadButton& b) { return b.estado_; }
  static ui_kit::BotaoDeIconeDesktop* button(const EpisodeDownloadButton& b) { return b.botao_; }
};

}  // namespace narvo::library::test
