#pragma once
// The movie download button's shown state and inner button as the window tests reach them: test
// support, outside the product class.
#include "app/library/ui/movie_download_button.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"

namespace narvo::library::test {

struct MovieDownloadButtonTestAccess {
  static const MovieDownloadButtonState& state(const MovieDownloadButton& b) { return b.estado_; }
  static ui_kit::BotaoDesktop* button(const MovieDownloadButton& b) { return b.botao_; }
};

}  // namespace narvo::library::test
