#pragma once
// The window service: prepares the one window the runner created hidden, through the
// window-management plug-in.
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/task.hpp"

namespace narvo::shell {

inline constexpr double kLarguraMinima = 980, kAlturaMinima = 620;
inline constexpr double kLarguraPadrao = 1360, kAlturaPadrao = 820;
inline constexpr const char* kTituloDaJanela = "Narvo Player";

// One instance for the run. Main thread only.
class JanelaDesktop : public core::ChangeNotifier {
 public:
  static JanelaDesktop& instancia();

  // Once per process (later calls return at once): minimum and default size, centred, title,
  // black background; shows and focuses the window unless iniciarMinimizada.
  core::Task<void> iniciar(bool iniciarMinimizada = false);
  bool inicializada() const { return inicializada_; }

 private:
  bool inicializada_ = false;
};

}  // namespace narvo::shell
