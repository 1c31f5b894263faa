#pragma once
// The reset an account switch starts. Main thread only.
#include "app/core/async/task.hpp"

namespace narvo::playback {

class ReproducaoAtual;
class ScreenAwakeLock;

// Clears the now-playing state, releases the keep-awake lock and empties the decoded-image
// cache (a failure there is ignored), then notifies the state's listeners. Null arguments are
// the process's own.
core::Task<void> resetPlaybackState(ReproducaoAtual* estado = nullptr, ScreenAwakeLock* telaAcesa = nullptr);

}  // namespace narvo::playback
