#pragma once
// The window service: prepares the one window the runner created hidden and keeps its state,
// through the window-management and screen-information plug-ins.
#include <functional>
#include <optional>
#include <string>

#include "app/core/async/app_lifecycle_notifier.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/shell/monitor_area.hpp"
#include "app/shell/retangulo_da_janela.hpp"

namespace narvo::shell {

inline constexpr const char* kTituloDaJanela = "Narvo Player";
inline constexpr double kLarguraMiniPlayer = 480, kAlturaMiniPlayer = 270;
inline constexpr double kLarguraMinimaMiniPlayer = 320, kAlturaMinimaMiniPlayer = 180;
inline constexpr double kMargemDoMiniPlayer = 24;
inline constexpr std::chrono::milliseconds kAtrasoDoSalvamento{600};
// How long iniciar waits for the preferences store before opening the default window.
inline constexpr std::chrono::seconds kEsperaPelasPreferencias{2};

// Preference keys of the window geometry.
inline constexpr const char* kChaveJanelaX = "desktop.janela.x";
inline constexpr const char* kChaveJanelaY = "desktop.janela.y";
inline constexpr const char* kChaveJanelaLargura = "desktop.janela.largura";
inline constexpr const char* kChaveJanelaAltura = "desktop.janela.altura";
inline constexpr const char* kChaveJanelaMaximizada = "desktop.janela.maximizada";

// Where the mini-player goes inside a display's visible area: 24 px from its right and bottom.
struct Posicao {
  double x = 0, y = 0;
  bool operator==(const Posicao&) const = default;
};
Posicao posicaoDoMiniPlayer(const MonitorArea& area);

// Answers whether the window may close; anything but true keeps it open.
using CloseGuard = std::function<core::Task<bool>()>;

// What the service reaches outside itself; tests replace parts of it.
struct WindowEnvironment {
  core::Clock* clock = nullptr;                                        // defaultClock() when null
  std::function<core::Task<core::AppPreferences*>()> openPreferences;  // AppPreferences::instance when empty
  core::AppLifecycleNotifier* lifecycle = nullptr;                     // AppLifecycleNotifier::instance() when null
};

namespace test {
struct JanelaDesktopTestAccess;
}

// One instance for the run (instance()); tests may build their own, one at a time, which must
// outlive every task they start. Main thread only. Listeners are notified after every change of
// the state below; requests to the window manager are issued one after the other and their
// errors reach the caller, except where a method says otherwise.
class JanelaDesktop : public core::ChangeNotifier {
  // The tests reach its state through it.
  friend struct test::JanelaDesktopTestAccess;

 public:
  static JanelaDesktop& instance();

  explicit JanelaDesktop(WindowEnvironment ambiente = {});
  ~JanelaDesktop() override;

  // Once per process (later calls return at once): minimum size, the saved bounds when they
  // are still visible on a display (else 1360 x 820 centred), the saved maximized state, title,
  // black background, close interception; shows and focuses the window unless
  // iniciarMinimizada, in which case it stays hidden until trazerParaFrente or a second start.
  // A preferences store that has not opened after kEsperaPelasPreferencias (or fails) gives the
  // default window; the store is used for saving once it opens.
  core::Task<void> iniciar(bool iniciarMinimizada = false);

  bool telaCheia() const { return telaCheia_; }
  bool focada() const { return focada_; }
  bool miniPlayer() const { return miniPlayer_; }

  // Does nothing before iniciar; never fails.
  core::Task<void> definirTitulo(std::string titulo);
  // Acts only when the value changes: state and notification first, then the window manager.
  core::Task<void> definirTelaCheia(bool telaCheia);
  core::Task<void> alternarTelaCheia();
  // 480 x 270, 16:9, always on top, at the bottom right of the primary display. Nothing while
  // in full screen or already in the mini-player.
  core::Task<void> abrirMiniPlayer();
  // Back to the bounds and maximized state from before the mini-player.
  core::Task<void> sairDoMiniPlayer();
  // Leaves full screen, the mini-player and maximized; 1360 x 820 centred.
  core::Task<void> restaurarTamanho();
  // Restores a minimized window, shows and focuses it. Nothing before iniciar.
  core::Task<void> trazerParaFrente();
  // One guard at a time; a new one replaces the old, an empty one removes it.
  void definirGuardaDeFechamento(CloseGuard guarda) { guarda_ = std::move(guarda); }
  // Saves the geometry and destroys the window (which ends the program), without the guard.
  core::Task<void> fechar();

  // Inner steps, public for the event channel and tests.
  // The saved bounds when complete, valid and visible on a current display (trusted when the
  // display list cannot be read).
  core::Task<std::optional<RetanguloDaJanela>> lerRetanguloSalvo(core::AppPreferences* preferencias);
  // A window event by the window manager's name ("close", "focus", "moved", ...). Minimised or
  // hidden puts the application's lifecycle to paused, restored or shown back to resumed.
  void aoEvento(const std::string& evento);
  // Restarts the 600 ms save timer.
  void agendarSalvamento();
  // Writes the maximized flag and, when not maximized, the bounds; nothing before iniciar, in
  // full screen or in the mini-player. Completes once the values are on disk.
  core::Task<void> salvarGeometria();
  // The intercepted close button: asks the guard, then fechar.
  core::Task<void> aoPedirFechamento();

 private:
  void notificar();
  void assinarEventos();
  core::Task<void> adotarPreferencias(core::Task<core::AppPreferences*> aberta);

  WindowEnvironment ambiente_;
  core::Clock& relogio_;
  core::AppLifecycleNotifier& cicloDeVida_;
  core::AppPreferences* preferencias_ = nullptr;  // the process's store, from iniciar on
  bool inicializada_ = false;
  bool maximizada_ = false;
  bool telaCheia_ = false;
  bool focada_ = true;
  bool miniPlayer_ = false;
  core::Timer salvamento_;
  std::optional<RetanguloDaJanela> retanguloAntesDoMini_;
  bool maximizadaAntesDoMini_ = false;
  CloseGuard guarda_;
};

// Ends the application: JanelaDesktop::instance().fechar(). The exit hook of the self-update
// service after an installation, and the update dialog's exit.
core::Task<void> fecharAplicativo();

}  // namespace narvo::shell
