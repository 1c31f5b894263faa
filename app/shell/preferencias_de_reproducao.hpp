#pragma once
// Playback preferences the player screens read when they need them.
#include <memory>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/task.hpp"
#include "app/core/storage/app_preferences.hpp"

namespace narvo::shell {

inline constexpr const char* kChaveAutoReproduzirProximo = "playback.auto_play_next";

// Main thread only. The store must outlive this object.
class PreferenciasDeReproducao : public core::ChangeNotifier {
 public:
  explicit PreferenciasDeReproducao(core::AppPreferences& preferencias);

  // Whether the next episode starts by itself; true when the key is absent.
  bool autoReproduzirProximo() const { return autoReproduzirProximo_; }
  // Writes, waits for the store, notifies (only when the value changes).
  core::Task<void> definirAutoReproduzirProximo(bool ligado);

 private:
  core::AppPreferences& preferencias_;
  bool autoReproduzirProximo_;
};

// One of the bootstrap's parallel local loads: reads `preferencias` (the process's store when null).
core::Task<std::shared_ptr<PreferenciasDeReproducao>> carregarPreferenciasDeReproducao(
    core::AppPreferences* preferencias = nullptr);

}  // namespace narvo::shell
