/*
 * Runs a PIN entry from typing to verdict. Typed text is filtered into digitos_, and the fourth
 * digit starts a detached coroutine that awaits the check, then closes with true or wipes the
 * digits and starts the shake. verificando_ keeps checks to one at a time, and fechado_, once set,
 * makes later typing, ticks and results do nothing. Redraws go through reconstruir, which also
 * records the lock state that the one-second tick looks at.
 */
#include "app/ui_kit/pin_do_dialogo.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/secure/crypto_primitives.hpp"

namespace narvo::ui_kit {

namespace {
// Typed digits are a secret: their buffer is overwritten, not just emptied.
void apagarDigitos(std::string& digitos) {
  // Capacity rather than size, so digits left past the current end by a longer earlier value are
  // overwritten too.
  core::wipe(digitos.data(), digitos.capacity());
  digitos.clear();
}
}  // namespace

double deslocamentoDoTremor(double v) {
  v = std::clamp(v, 0.0, 1.0);
  double amplitude = (1 - v) * kAmplitudeDoTremor;
  // The sign flips every twelfth of the run: v = 0.25 gives floor(3) = 3, odd, so the offset is
  // -0.75 * 14 = -10.5.
  return int(std::floor(12 * v)) % 2 == 0 ? amplitude : -amplitude;
}

std::string digitosAceitos(std::string_view inserido, std::size_t jaDigitados) {
  std::string aceito;
  // The test comes first because the subtraction is unsigned and would wrap with more than four
  // digits. With one digit held, "2a345" has three places and yields "234".
  std::size_t vagas = jaDigitados >= std::size_t(kDigitosDoPin) ? 0 : kDigitosDoPin - jaDigitados;
  for (char c : inserido) {
    if (aceito.size() >= vagas) break;
    if (c >= '0' && c <= '9') aceito += c;
  }
  return aceito;
}

int segundosAte(std::optional<core::WallTime> fim, core::WallTime agora) {
  if (!fim) return 0;
  auto s = std::chrono::duration_cast<std::chrono::seconds>(*fim - agora).count();  // truncates
  return int(std::clamp<long long>(s, 0, kLimiteDoContador));
}

PinBoxAppearance aparenciaDaCaixaDoPin(int i, int n, bool erro) {
  PinBoxAppearance a;
  // With four digits typed no box index equals n, so none is drawn as the active one.
  a.width = i == n ? 1.8 : 1.2;
  a.border = erro ? paleta::vermelhoDePerigo : i == n ? branco(1) : branco(0.18);
  a.dot = i < n;
  return a;
}

PinDoDialogo::PinDoDialogo(VerificarPin verificar, std::shared_ptr<const PinLockout> bloqueio,
                           core::Clock& relogio)
    : verificar_(std::move(verificar)), bloqueio_(std::move(bloqueio)), relogio_(relogio), tique_(relogio) {
  // The widget's first build follows creation at once.
  bloqueadoNaUltima_ = bloqueado();
  // The callback holds a bare this, so the timer has to be cancelled before the object goes;
  // fechar and the destructor both do so.
  tique_.start(std::chrono::seconds(1), [this] { aoTique(); });
}

PinDoDialogo::~PinDoDialogo() { tique_.cancel(); }

bool PinDoDialogo::bloqueado() const { return bloqueio_ && bloqueio_->bloqueadoAgora(); }

int PinDoDialogo::segundosRestantes() const {
  if (!bloqueio_) return 0;
  return segundosAte(bloqueio_->lockoutUntil(), relogio_.wallNow());
}

void PinDoDialogo::aoDigitar(const std::string& texto) {
  if (fechado_) return;
  // A programmatic change (the entry cleared after a refusal) is not typing.
  if (texto == digitos_) return;
  digitos_ = digitosAceitos(texto, 0);
  erro_ = false;
  inicioDoTremor_.reset();
  reconstruir();
  if (int(digitos_.size()) == kDigitosDoPin) confirmar(digitos_);
}

void PinDoDialogo::confirmar(const std::string& pin) {
  if (fechado_ || verificando_ || int(pin.size()) != kDigitosDoPin) return;
  verificando_ = true;
  reconstruir();
  // The shared pointer keeps the dialog alive during the check, and the coroutine owns its copy of
  // the PIN, so wiping digitos_ meanwhile does not disturb it.
  detach(verificarEmSegundoPlano(shared_from_this(), pin), "PinDoDialogo.confirmar");
}

core::Task<void> PinDoDialogo::verificarEmSegundoPlano(std::shared_ptr<PinDoDialogo> eu, std::string pin) {
  bool aceito = false;
  try {
    if (eu->verificar_) {
      core::Task<bool> verificacao = eu->verificar_(pin);
      aceito = co_await verificacao;
    }
  } catch (...) {
    aceito = false;  // a check that fails refuses the PIN
  }
  apagarDigitos(pin);
  // The dialog may have closed during the await; its listeners and digits are already gone, so the
  // verdict is dropped.
  if (eu->fechado_) co_return;
  if (aceito) {
    eu->verificando_ = false;
    eu->fecharCom(true);
    co_return;
  }
  apagarDigitos(eu->digitos_);
  // Cleared before the redraw, so the view sees the error state with no check running.
  eu->verificando_ = false;
  eu->erro_ = true;
  eu->reconstruir();
  eu->inicioDoTremor_ = eu->relogio_.now();
  if (!eu->fechado_ && eu->ouvintes_.aoRecusar) eu->ouvintes_.aoRecusar();
}

void PinDoDialogo::cancelar() { fecharCom(false); }

void PinDoDialogo::fecharCom(bool valor) {
  if (fechado_) return;
  // Copied first because fechar empties the listeners. The dialog is already marked closed when
  // the callback runs, so a callback that closes it again has no effect.
  auto fechar = ouvintes_.fecharCom;
  this->fechar();
  if (fechar) fechar(valor);
}

void PinDoDialogo::fechar() {
  if (fechado_) return;
  fechado_ = true;
  tique_.cancel();
  ouvintes_ = {};
  apagarDigitos(digitos_);
  inicioDoTremor_.reset();
}

void PinDoDialogo::aoTique() {
  if (fechado_) return;
  // While locked, or on the first tick after the lockout ended, so the countdown runs down and
  // the normal state comes back.
  if (bloqueado() || bloqueadoNaUltima_) reconstruir();
}

void PinDoDialogo::reconstruir() {
  if (fechado_) return;
  bloqueadoNaUltima_ = bloqueado();
  if (ouvintes_.reconstruir) ouvintes_.reconstruir();
}

bool PinDoDialogo::tremendo() const {
  return erro_ && inicioDoTremor_ && relogio_.now() - *inicioDoTremor_ < kDuracaoDoTremor;
}

double PinDoDialogo::deslocamentoAtual() const {
  if (!erro_ || !inicioDoTremor_) return 0;
  double v = std::chrono::duration<double>(relogio_.now() - *inicioDoTremor_) /
             std::chrono::duration<double>(kDuracaoDoTremor);
  // Past the duration v exceeds 1 and is clamped, which gives 0. At 190 ms v is 0.5 and the offset
  // is +7.
  return deslocamentoDoTremor(v);
}

}  // namespace narvo::ui_kit
