#pragma once
// The PIN dialog's behaviour without any toolkit: the typed digits, one check at a time, the
// refusal with its shake, and the lockout countdown refreshed every second. The widget
// (ui/dialogo_de_pin.hpp) draws this state and forwards the entry's changes. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/async/clock.hpp"
#include "app/core/async/periodic_timer.hpp"
#include "app/core/async/task.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/pin_lockout.hpp"

namespace narvo::ui_kit {

// The check of a PIN: true accepts it. May complete at once or later; a failure counts as a
// refusal.
using VerificarPin = std::function<core::Task<bool>(std::string pin)>;

inline constexpr int kDigitosDoPin = 4;
inline constexpr int kLimiteDoContador = 86400;  // seconds shown at most
inline constexpr core::Duration kDuracaoDoTremor = std::chrono::milliseconds(380);
inline constexpr double kAmplitudeDoTremor = 14;  // logical px

// Horizontal shake offset (logical px) at animation value v in 0..1: twelve half-swings whose
// amplitude falls from 14 to 0.
double deslocamentoDoTremor(double v);

// What of `inserido` the entry takes when it already holds `jaDigitados` characters:
// digits only, up to four in all.
std::string digitosAceitos(std::string_view inserido, std::size_t jaDigitados);

// Seconds left until `fim` (truncated), clamped to 0..86400; 0 without an end.
int segundosAte(std::optional<core::WallTime> fim, core::WallTime agora);

// Digit box i of the row with n digits typed: the border (1.8 on the box that takes the next
// digit, 1.2 elsewhere; the danger red on all while in error) and whether it shows the dot.
struct PinBoxAppearance {
  Cor border;
  double width = 1.2;
  bool dot = false;
};
PinBoxAppearance aparenciaDaCaixaDoPin(int i, int n, bool erro);

namespace test {
struct PinDoDialogoTestAccess;
}

// One open PIN dialog. Shared: a running check keeps it alive, and the result is dropped once
// the dialog is closed. Create with std::make_shared; the lockout timer runs from creation to
// fechar().
class PinDoDialogo : public std::enable_shared_from_this<PinDoDialogo> {
  // The tests reach its state through it.
  friend struct test::PinDoDialogoTestAccess;

 public:
  PinDoDialogo(VerificarPin verificar, std::shared_ptr<const PinLockout> bloqueio,
               core::Clock& relogio = core::defaultClock());
  ~PinDoDialogo();
  PinDoDialogo(const PinDoDialogo&) = delete;
  PinDoDialogo& operator=(const PinDoDialogo&) = delete;

  // What the view hooks in; none runs after fechar(). All run on the main loop.
  struct Ouvintes {
    std::function<void()> reconstruir;        // state changed: draw it again
    std::function<void(bool)> fecharCom;      // close the dialog with this value
    std::function<void()> aoRecusar;          // a refused PIN: error feedback, shake, focus
  };
  void definirOuvintes(Ouvintes ouvintes) { ouvintes_ = std::move(ouvintes); }

  // Every change of the entry's text (already filtered). Clears the error; the fourth digit
  // submits.
  void aoDigitar(const std::string& texto);
  // Submits a PIN; ignored unless it has four characters and no check is running.
  void confirmar(const std::string& pin);
  // Closes with false.
  void cancelar();
  // The dialog went away by other means (barrier click, navigator gone): stops the timer and
  // the listeners; a running check's result is ignored. Idempotent.
  void fechar();

  int segundosRestantes() const;
  bool bloqueado() const;
  const std::string& digitos() const { return digitos_; }
  bool verificando() const { return verificando_; }
  bool erro() const { return erro_; }
  bool fechado() const { return fechado_; }
  // The shake offset now (logical px): 0 without the error or once the 380 ms have passed.
  double deslocamentoAtual() const;
  bool tremendo() const;

 private:
  static core::Task<void> verificarEmSegundoPlano(std::shared_ptr<PinDoDialogo> eu, std::string pin);
  void aoTique();
  void reconstruir();
  void fecharCom(bool valor);

  VerificarPin verificar_;
  std::shared_ptr<const PinLockout> bloqueio_;
  core::Clock& relogio_;
  core::PeriodicTimer tique_;
  Ouvintes ouvintes_;
  std::string digitos_;
  bool verificando_ = false;
  bool erro_ = false;
  bool fechado_ = false;
  bool bloqueadoNaUltima_ = false;
  std::optional<core::TimePoint> inicioDoTremor_;
};

}  // namespace narvo::ui_kit
