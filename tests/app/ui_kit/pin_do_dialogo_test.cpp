// The PIN dialog's behaviour on a fake clock, with a lockout source that follows the parental
// rule (the third wrong PIN in a row locks entry for 30 s).
#include "app/ui_kit/pin_do_dialogo.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/core/async/completer.hpp"
#include "app/core/async/fake_clock.hpp"
#include "tests/app/core/async/async_test_support.hpp"

// What the tests read of PinDoDialogo: test support, outside the product class.
namespace narvo::ui_kit::test {

struct PinDoDialogoTestAccess {
  // Whether the last rebuild showed the lockout (the refresh rule reads it).
  static bool lastBuildLocked(const PinDoDialogo& t) { return t.bloqueadoNaUltima_; }
};

}  // namespace narvo::ui_kit::test

using PinLogicAccess = narvo::ui_kit::test::PinDoDialogoTestAccess;

namespace narvo::ui_kit {
namespace {

using namespace std::chrono_literals;

class BloqueioFalso : public PinLockout {
 public:
  explicit BloqueioFalso(core::FakeClock& relogio) : relogio_(relogio) {}
  bool bloqueadoAgora() const override { return fim && relogio_.wallNow() < *fim; }
  std::optional<core::WallTime> lockoutUntil() const override { return fim; }
  std::optional<core::WallTime> fim;
  core::FakeClock& relogio_;
};

// Accepts "1234"; the third consecutive wrong PIN locks for 30 s; answers false at once while
// locked; saving takes a few milliseconds, as a real save does.
core::Task<bool> verificarComRegra(std::shared_ptr<BloqueioFalso> b, std::shared_ptr<int> falhas,
                                   std::shared_ptr<std::vector<std::string>> recebidos, std::string pin) {
  recebidos->push_back(pin);
  if (b->bloqueadoAgora()) co_return false;
  if (pin == "1234") co_return true;
  if (++*falhas >= 3) b->fim = b->relogio_.wallNow() + 30s;
  co_await core::delay(5ms, b->relogio_);
  co_return false;
}

class PinDoDialogoTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    bloqueio = std::make_shared<BloqueioFalso>(relogio);
  }
  std::shared_ptr<PinDoDialogo> abrir(VerificarPin verificar = {}) {
    if (!verificar) {
      auto b = bloqueio;
      auto f = falhas;
      auto r = recebidos;
      verificar = [b, f, r](std::string pin) { return verificarComRegra(b, f, r, std::move(pin)); };
    }
    auto d = std::make_shared<PinDoDialogo>(verificar, bloqueio, relogio);
    PinDoDialogo::Ouvintes o;
    o.reconstruir = [this, d = d.get()] {
      ++construcoes;
      contadores.push_back(d->bloqueado() ? d->segundosRestantes() : -1);
    };
    o.fecharCom = [this](bool v) { resultado = v; };
    o.aoRecusar = [this] { ++recusas; };
    d->definirOuvintes(o);
    return d;
  }
  // Types digit by digit, as the entry reports it.
  void digitar(PinDoDialogo& d, const std::string& pin) {
    for (char c : pin) d.aoDigitar(d.digitos() + c);
  }
  void passar(core::Duration t) { relogio.advance(t); }

  core::FakeClock relogio;
  std::shared_ptr<BloqueioFalso> bloqueio;
  std::shared_ptr<int> falhas = std::make_shared<int>(0);
  std::shared_ptr<std::vector<std::string>> recebidos = std::make_shared<std::vector<std::string>>();
  std::optional<bool> resultado;
  int construcoes = 0, recusas = 0;
  std::vector<int> contadores;  // seconds shown at each rebuild, -1 when not locked
};

TEST_F(PinDoDialogoTest, FourthDigitSubmitsAndAnAcceptedPinClosesWithTrue) {
  auto d = abrir();
  digitar(*d, "123");
  EXPECT_TRUE(recebidos->empty());
  digitar(*d, "4");
  EXPECT_TRUE(d->verificando());
  ASSERT_EQ(*recebidos, std::vector<std::string>{"1234"});
  passar(10ms);
  EXPECT_EQ(resultado, true);
  EXPECT_TRUE(d->fechado());
  EXPECT_EQ(relogio.pendingTimers(), 0u);  // the lockout timer stopped with the dialog
}

TEST_F(PinDoDialogoTest, EntryTakesDigitsOnlyAndAtMostFour) {
  struct Caso {
    const char* inserido;
    std::size_t jaDigitados;
    const char* aceito;
  };
  const Caso casos[] = {
      {"a", 0, ""}, {"1a2", 0, "12"}, {"123456", 0, "1234"}, {"5", 4, ""},
      {"98", 3, "9"}, {"٣", 0, ""}, {" 1", 1, "1"}, {"", 2, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.inserido);
    EXPECT_EQ(digitosAceitos(c.inserido, c.jaDigitados), c.aceito);
  }
  auto d = abrir();
  d->aoDigitar("12ab3456");  // a paste the entry did not filter
  EXPECT_EQ(d->digitos(), "1234");
}

TEST_F(PinDoDialogoTest, RefusalClearsTheEntryShowsTheErrorAndTypingClearsIt) {
  auto d = abrir();
  digitar(*d, "1111");
  passar(10ms);
  EXPECT_FALSE(resultado);
  EXPECT_TRUE(d->erro());
  EXPECT_FALSE(d->verificando());
  EXPECT_EQ(d->digitos(), "");
  EXPECT_EQ(recusas, 1);
  EXPECT_TRUE(d->tremendo());
  // The entry cleared by the dialog reports "" back: not typing, the error stays.
  d->aoDigitar("");
  EXPECT_TRUE(d->erro());
  digitar(*d, "5");
  EXPECT_FALSE(d->erro());
  EXPECT_EQ(d->deslocamentoAtual(), 0);
  EXPECT_EQ(recebidos->size(), 1u);
}

TEST_F(PinDoDialogoTest, SecondSubmissionWhileCheckingIsIgnored) {
  core::Completer<bool> resposta;
  int chamadas = 0;
  auto d = abrir([&](std::string) {
    ++chamadas;
    return resposta.task();
  });
  digitar(*d, "1111");
  d->aoDigitar("111");
  d->aoDigitar("1112");
  d->confirmar("2222");
  passar(10ms);
  EXPECT_EQ(chamadas, 1);
  resposta.complete(false);
  passar(10ms);
  EXPECT_TRUE(d->erro());
  EXPECT_FALSE(d->verificando());
  digitar(*d, "3333");
  EXPECT_EQ(chamadas, 2);
}

TEST_F(PinDoDialogoTest, ResultArrivingAfterCloseIsIgnored) {
  core::Completer<bool> resposta;
  auto d = abrir([&](std::string) { return resposta.task(); });
  digitar(*d, "1234");
  d->fechar();  // barrier click
  int antes = construcoes;
  resposta.complete(true);
  passar(10ms);
  EXPECT_FALSE(resultado);  // no close call after the dialog went away
  EXPECT_EQ(construcoes, antes);
  EXPECT_EQ(recusas, 0);
}

TEST_F(PinDoDialogoTest, FailingCheckCountsAsRefusal) {
  auto d = abrir([](std::string) -> core::Task<bool> { throw std::runtime_error("store gone"); });
  digitar(*d, "1234");
  passar(10ms);
  EXPECT_TRUE(d->erro());
  EXPECT_FALSE(d->verificando());
  EXPECT_TRUE(reports.empty());
}

TEST_F(PinDoDialogoTest, ThirdWrongPinLocksWithCountdownFrom29AndUnlocksWithinASecond) {
  auto d = abrir();
  passar(300ms);  // the ticks are not aligned with the lockout
  digitar(*d, "1111");
  passar(10ms);
  digitar(*d, "2222");
  passar(10ms);
  contadores.clear();
  digitar(*d, "3333");
  passar(10ms);
  ASSERT_TRUE(d->bloqueado());
  ASSERT_FALSE(contadores.empty());
  EXPECT_EQ(contadores.back(), 29);
  EXPECT_TRUE(PinLogicAccess::lastBuildLocked(*d));

  // Count down second by second until the first rebuild that shows no lockout.
  auto fim = *bloqueio->fim;
  std::vector<int> vistos;
  while (!contadores.empty() && contadores.back() != -1 && relogio.wallNow() < fim + 5s) {
    std::size_t n = contadores.size();
    passar(100ms);
    if (contadores.size() > n) vistos.push_back(contadores.back());
  }
  ASSERT_FALSE(vistos.empty());
  EXPECT_EQ(vistos.front(), 29);  // the first tick comes less than a second after the refusal
  EXPECT_EQ(vistos[1], 28);
  EXPECT_EQ(vistos.back(), -1);
  EXPECT_EQ(vistos[vistos.size() - 2], 0);
  EXPECT_LE(relogio.wallNow() - fim, 1s);  // back within one second after the end
  EXPECT_FALSE(d->bloqueado());
  // No more rebuilds once the normal state is shown.
  int antes = construcoes;
  passar(3s);
  EXPECT_EQ(construcoes, antes);
}

TEST_F(PinDoDialogoTest, OpenedDuringLockoutShowsItAtOnceAndClampsToADay) {
  struct Caso {
    core::Duration restante;
    int segundos;
  };
  const Caso casos[] = {{12500ms, 12}, {999ms, 0}, {48h, 86400}, {86400s, 86400}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.segundos);
    bloqueio->fim = relogio.wallNow() + c.restante;
    auto d = abrir();
    EXPECT_TRUE(d->bloqueado());
    EXPECT_TRUE(PinLogicAccess::lastBuildLocked(*d));
    EXPECT_EQ(d->segundosRestantes(), c.segundos);
  }
  bloqueio->fim = relogio.wallNow() - 5s;  // an end that has passed
  auto d = abrir();
  EXPECT_FALSE(d->bloqueado());
  EXPECT_EQ(d->segundosRestantes(), 0);
  bloqueio->fim.reset();
  EXPECT_EQ(d->segundosRestantes(), 0);
}

TEST_F(PinDoDialogoTest, CancelClosesWithFalseOnce) {
  auto d = abrir();
  d->cancelar();
  d->cancelar();
  EXPECT_EQ(resultado, false);
  EXPECT_TRUE(d->fechado());
  EXPECT_EQ(relogio.pendingTimers(), 0u);
}

TEST(TremorDoPin, OffsetSwingsTwelveTimesWithFallingAmplitude) {
  struct Caso {
    double v, esperado;
  };
  const Caso casos[] = {
      {0.0, 14.0},                       // floor(0) even
      {1.0 / 24, 14.0 * (1 - 1.0 / 24)},  // inside the first half-swing
      {0.1, -12.6},                      // floor(1.2) = 1, odd
      {0.25, -10.5},                     // floor(3) odd
      {0.5, 7.0},                        // floor(6) even
      {0.95, -0.7},                      // floor(11.4) odd
      {1.0, 0.0},
      {1.5, 0.0},                        // past the end
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.v);
    EXPECT_NEAR(deslocamentoDoTremor(c.v), c.esperado, 1e-9);
  }
}

TEST_F(PinDoDialogoTest, ShakeFollowsTheClockAndEndsAfter380ms) {
  auto d = abrir();
  digitar(*d, "9999");
  passar(5ms);  // the check's save
  ASSERT_TRUE(d->erro());
  EXPECT_NEAR(d->deslocamentoAtual(), 14.0, 1e-9);
  passar(190ms);  // v = 0.5
  EXPECT_NEAR(d->deslocamentoAtual(), 7.0, 1e-9);
  EXPECT_TRUE(d->tremendo());
  passar(190ms);
  EXPECT_FALSE(d->tremendo());
  EXPECT_EQ(d->deslocamentoAtual(), 0);
}

}  // namespace
}  // namespace narvo::ui_kit
