#pragma once
// The reset an account switch starts. Main thread only.
#include <optional>
#include <string>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/task.hpp"

namespace narvo::playback {

// What is playing now, shared by the players: nothing in the program reads it yet; it is cleared
// and its listeners told when another account starts to play.
class ReproducaoAtual : public core::ChangeNotifier {
 public:
  static ReproducaoAtual& instance();
  std::optional<std::string> item;  // the address playing, if any
  bool pausadaEmSegundoPlano = false;
  // Back to nothing playing (no notification: resetPlaybackState notifies once, at its end).
  void limparReproducaoAtual();
};

class ReproducaoAtual;
class ScreenAwakeLock;

// Clears the now-playing state, releases the keep-awake lock and empties the decoded-image
// cache (a failure there is ignored), then notifies the state's listeners. Null arguments are
// the process's own.
core::Task<void> resetPlaybackState(ReproducaoAtual* estado = nullptr, ScreenAwakeLock* telaAcesa = nullptr);

}  // namespace narvo::playback
