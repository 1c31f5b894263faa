#pragma once
// What is playing now, shared by the players. Main thread only.
#include <optional>
#include <string>

#include "app/core/async/change_notifier.hpp"

namespace narvo::playback {

// The process's now-playing state: nothing in the program reads it yet; it is cleared and its
// listeners told when another account starts to play.
class ReproducaoAtual : public core::ChangeNotifier {
 public:
  static ReproducaoAtual& instance();
  std::optional<std::string> item;  // the address playing, if any
  bool pausadaEmSegundoPlano = false;
  // Back to nothing playing (no notification: resetPlaybackState notifies once, at its end).
  void limparReproducaoAtual();
};

}  // namespace narvo::playback
