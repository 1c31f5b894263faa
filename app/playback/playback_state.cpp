/*
 * Puts the shared playback state back to nothing playing. The body awaits nothing, so its steps
 * run in one go, and listeners are told last, when they can already see the cleared state.
 */
#include "app/playback/playback_state.hpp"

#include "app/core/log/logger.hpp"
#include "app/playback/screen_awake_lock.hpp"
#include "app/ui_kit/images/decoded_image_cache.hpp"

namespace narvo::playback {

core::Task<void> resetPlaybackState(ReproducaoAtual* estado, ScreenAwakeLock* telaAcesa) {
  ReproducaoAtual& e = estado ? *estado : ReproducaoAtual::instance();
  e.limparReproducaoAtual();
  (telaAcesa ? *telaAcesa : ScreenAwakeLock::instance()).liberarTelaAcesa();
  try {
    // Caught here so that a failing cache cannot keep the notification below from going out.
    ui_kit::DecodedImageCache::shared().clear();
  } catch (const std::exception& error) {
    core::Logger::warning(std::string("emptying the image cache failed: ") + error.what(), "resetPlaybackState");
  }
  e.notifyListeners();
  co_return;
}

ReproducaoAtual& ReproducaoAtual::instance() {
  static ReproducaoAtual* estado = new ReproducaoAtual();  // never destroyed: listeners may outlive main
  return *estado;
}

void ReproducaoAtual::limparReproducaoAtual() {
  item.reset();
  pausadaEmSegundoPlano = false;
}

}  // namespace narvo::playback
