/*
 * Tests when the prompt for an available update is shown, with the surroundings replaced by plain
 * fields that a test can change. A change notice makes the prompt check its conditions and
 * schedule a callback for after the frame; the callback checks them again before the dialog opens.
 * The tests run the queued callbacks by hand, which lets them alter a condition between the two
 * checks. Finishing the dialog's task, with success or failure, clears the open flag through the
 * main loop.
 */
#include "app/shell/update_prompt.hpp"

#include <gtest/gtest.h>

#include "app/core/async/completer.hpp"
#include "tests/app/core/async/async_test_support.hpp"

using namespace narvo;

namespace {

// A frame with the update service's phase, the root navigator's state and a frame clock that
// the test advances by hand.
class AvisoTest : public core::test::AsyncTest {
 protected:
  shell::UpdatePromptSource fonte() {
    shell::UpdatePromptSource f;
    // The conditions read the fixture's fields at the time of the call, not when the source is
    // built, so a change made between scheduling and the frame is seen.
    f.available = [this] { return disponivel; };
    f.mounted = [this] { return montado; };
    f.navigatorReady = [this] { return navegadorPronto; };
    f.navigatorCanGoBack = [this] { return podeVoltar; };
    f.afterFrame = [this](std::function<void()> depois) { quadro.push_back(std::move(depois)); };
    f.showDialog = [this] {
      ++dialogos;
      // Each dialog gets a new completer, so a test can end the latest one itself, by completing
      // it or by failing it.
      dialogo = std::make_unique<core::Completer<void>>();
      return dialogo->task();
    };
    return f;
  }

 public:
  void desenharQuadro() {
    // The queue is emptied before the callbacks run, so one that schedules another leaves it for
    // the next frame and does not change the list being walked.
    auto pendentes = std::move(quadro);
    quadro.clear();
    for (auto& p : pendentes) p();
  }

  bool disponivel = false, montado = true, navegadorPronto = true, podeVoltar = false;
  std::vector<std::function<void()>> quadro;
  int dialogos = 0;
  std::unique_ptr<core::Completer<void>> dialogo;
};

TEST_F(AvisoTest, OffersAnAvailableUpdateOnceAfterTheFrame) {
  shell::UpdatePrompt aviso(fonte());
  aviso.onUpdateChanged();
  EXPECT_TRUE(quadro.empty()) << "nothing available, nothing scheduled";

  disponivel = true;
  aviso.onUpdateChanged();
  aviso.onUpdateChanged();  // a second change during the same build
  EXPECT_EQ(dialogos, 0) << "not before the frame";
  desenharQuadro();
  EXPECT_EQ(dialogos, 1) << "the double check keeps it to one dialog";
  EXPECT_TRUE(aviso.dialogOpen());

  aviso.onUpdateChanged();  // while it is open
  desenharQuadro();
  EXPECT_EQ(dialogos, 1);

  dialogo->complete();
  // The flag falls only when the main loop has delivered the completion, not inside complete().
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !aviso.dialogOpen(); }));
  aviso.onUpdateChanged();  // still available: offered again
  desenharQuadro();
  EXPECT_EQ(dialogos, 2);
}

TEST_F(AvisoTest, WaitsUntilNothingIsOpenOverTheFirstPage) {
  shell::UpdatePrompt aviso(fonte());
  disponivel = true;
  podeVoltar = true;  // the player is open
  aviso.onUpdateChanged();
  desenharQuadro();
  EXPECT_EQ(dialogos, 0);

  podeVoltar = false;  // the player's route is popped: the frame runs the rule again
  aviso.onUpdateChanged();
  desenharQuadro();
  EXPECT_EQ(dialogos, 1);
}

TEST_F(AvisoTest, EveryCheckAfterTheFrameCanStopIt) {
  struct Caso {
    const char* nome;
    std::function<void(AvisoTest&)> mudar;
  } casos[] = {
      {"unmounted", [](AvisoTest& t) { t.montado = false; }},
      {"no longer available", [](AvisoTest& t) { t.disponivel = false; }},
      {"no navigator", [](AvisoTest& t) { t.navegadorPronto = false; }},
      {"a dialog opened", [](AvisoTest& t) { t.podeVoltar = true; }},
  };
  for (const auto& c : casos) {
    disponivel = true, montado = true, navegadorPronto = true, podeVoltar = false;
    dialogos = 0;
    shell::UpdatePrompt aviso(fonte());
    aviso.onUpdateChanged();
    // One queued callback proves that the first check passed, so when no dialog appears the reason
    // must be the condition changed below.
    ASSERT_EQ(quadro.size(), 1u) << c.nome;
    c.mudar(*this);  // during the build
    desenharQuadro();
    EXPECT_EQ(dialogos, 0) << c.nome;
    EXPECT_FALSE(aviso.dialogOpen()) << c.nome;
  }
}

TEST_F(AvisoTest, AFailingDialogClearsTheFlagAndAGoneFrameIsNotTouched) {
  auto aviso = std::make_unique<shell::UpdatePrompt>(fonte());
  disponivel = true;
  aviso->onUpdateChanged();
  desenharQuadro();
  ASSERT_TRUE(aviso->dialogOpen());
  dialogo->fail(std::make_exception_ptr(std::runtime_error("closed badly")));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !aviso->dialogOpen(); }));

  aviso->onUpdateChanged();
  aviso.reset();  // the frame goes before the frame callback runs
  // The callback is still queued although its prompt is gone; it has to notice that and do
  // nothing, so the count stays at the 1 from the failed dialog.
  desenharQuadro();
  EXPECT_EQ(dialogos, 1);
}

}  // namespace
