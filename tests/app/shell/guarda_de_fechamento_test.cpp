/*
 * Checks the decision whether a window may close while downloads are running. The decision reads
 * its facts through the callbacks of a CloseSource and asks the user only when a frame is mounted,
 * downloads are active and the confirmation setting is on. The answer arrives through a task, so
 * the tests hold the completer and choose when it resolves.
 */
#include "app/shell/guarda_de_fechamento.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/async/completer.hpp"
#include "tests/app/core/async/async_test_support.hpp"

using namespace narvo;

namespace {

class GuardaTest : public core::test::AsyncTest {
 protected:
  // A running frame with `ativos` downloads; the confirmation is answered by `resposta`.
  shell::CloseSource fonte(int ativos, bool confirmarSaida) {
    shell::CloseSource f;
    f.mounted = [this] { return montado; };
    f.activeDownloads = [ativos] { return ativos; };
    f.confirmQuit = [confirmarSaida] { return confirmarSaida; };
    // The callback reads the fixture's completer when it is called, not when the source is built,
    // so a test can swap the completer between rounds.
    f.ask = [this](int n) {
      perguntas.push_back(n);
      return resposta.task();
    };
    return f;
  }

  bool montado = true;
  std::vector<int> perguntas;
  core::Completer<bool> resposta;
};

TEST_F(GuardaTest, ClosesAtOnceWhenThereIsNothingToAsk) {
  struct Caso {
    bool montado;
    int ativos;
    bool confirmarSaida;
  } casos[] = {
      {true, 0, true},    // only finished, failed, cancelled or paused items
      {true, 2, false},   // the user switched the question off
      {false, 2, true},   // no frame: never block closing
  };
  for (const auto& c : casos) {
    montado = c.montado;
    perguntas.clear();
    EXPECT_TRUE(wait(shell::podeFecharJanela(fonte(c.ativos, c.confirmarSaida)))) << c.ativos;
    EXPECT_TRUE(perguntas.empty());
  }
  // A source with no callbacks at all must also let the window close.
  EXPECT_TRUE(wait(shell::podeFecharJanela({})));
}

TEST_F(GuardaTest, AsksOnceWithTheCountAndFollowsTheAnswer) {
  for (bool confirma : {false, true}) {
    // Each round needs a fresh completer, since the previous one already carries its answer.
    resposta = core::Completer<bool>();
    perguntas.clear();
    auto out = watch(shell::podeFecharJanela(fonte(2, true)));
    runPosted();
    EXPECT_FALSE(out->done) << "the window must wait for the user";
    // One entry with the value 2 proves both that the question came once and that it received the
    // count.
    ASSERT_EQ(perguntas, std::vector<int>{2});
    resposta.complete(confirma);
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }));
    EXPECT_EQ(*out->value, confirma);
  }
}

TEST_F(GuardaTest, AFailedConfirmationKeepsTheWindow) {
  auto out = watch(shell::podeFecharJanela(fonte(1, true)));
  resposta.fail(std::make_exception_ptr(std::runtime_error("dialog gone")));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }));
  // The failure is absorbed and turned into a plain no, so the caller sees false rather than an
  // exception.
  EXPECT_FALSE(out->error);
  EXPECT_FALSE(*out->value);
}

}  // namespace
