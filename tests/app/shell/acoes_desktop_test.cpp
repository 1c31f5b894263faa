/*
 * Checks the object that holds replaceable callbacks for desktop actions and forwards each call to
 * the matching one. The first two operations return nothing, while the other three return tasks
 * that belong to the callback, so their end is decided elsewhere. The tests go from empty slots
 * through full forwarding to replacing and clearing slots, including from inside a running
 * callback.
 */
#include "app/shell/acoes_desktop.hpp"

#include <gtest/gtest.h>

#include "app/core/async/completer.hpp"
#include "tests/app/core/async/async_test_support.hpp"

using namespace narvo;

namespace {

class AcoesTest : public core::test::AsyncTest {};

TEST_F(AcoesTest, WithoutCallbacksEveryOperationDoesNothing) {
  shell::AcoesDesktop acoes;
  acoes.trocarLista();
  acoes.abrirConfiguracoesDaConta();
  // An empty slot must still give a finished task without an error, because a caller that awaits
  // it would otherwise hang.
  for (auto tarefa : {acoes.abrirAtalhos(), acoes.recarregarConteudo(), acoes.sairDaConta()}) {
    EXPECT_TRUE(tarefa.isReady());
    EXPECT_FALSE(tarefa.hasError());
  }
}

TEST_F(AcoesTest, EachOperationRunsOnlyItsOwnSlotAndHandsBackItsTask) {
  shell::AcoesDesktop acoes;
  std::vector<std::string> chamadas;
  core::Completer<void> atalhos, recarregar, sair;
  acoes.definirTrocarLista([&] { chamadas.push_back("trocarLista"); });
  acoes.definirAbrirConfiguracoesDaConta([&] { chamadas.push_back("configuracoes"); });
  acoes.definirAbrirAtalhos([&] { chamadas.push_back("atalhos"); return atalhos.task(); });
  acoes.definirRecarregarConteudo([&] { chamadas.push_back("recarregar"); return recarregar.task(); });
  acoes.definirSairDaConta([&] { chamadas.push_back("sair"); return sair.task(); });

  acoes.trocarLista();
  acoes.abrirConfiguracoesDaConta();
  auto t1 = acoes.abrirAtalhos();
  auto t2 = acoes.recarregarConteudo();
  auto t3 = acoes.sairDaConta();
  EXPECT_EQ(chamadas, (std::vector<std::string>{"trocarLista", "configuracoes", "atalhos", "recarregar", "sair"}));
  // The tasks complete when the dialogs they opened close, not before.
  EXPECT_FALSE(t1.isReady());
  EXPECT_FALSE(t2.isReady());
  // Completing the second task first shows that the three are independent: t3 is still pending
  // afterwards.
  recarregar.complete();
  wait(t2);
  EXPECT_FALSE(t3.isReady());
  atalhos.complete();
  sair.complete();
  wait(t1);
  wait(t3);
}

TEST_F(AcoesTest, AShellThatLeavesClearsItsSlotsAndANewOneReplacesThem) {
  shell::AcoesDesktop acoes;
  int antigo = 0, novo = 0;
  acoes.definirTrocarLista([&] { ++antigo; });
  acoes.definirTrocarLista([&] { ++novo; });
  acoes.trocarLista();
  EXPECT_EQ(antigo, 0);
  EXPECT_EQ(novo, 1);
  acoes.definirTrocarLista({});
  acoes.trocarLista();
  EXPECT_EQ(novo, 1);
  // A callback that clears its own slot while running.
  acoes.definirSairDaConta([&] {
    // The lambda still has its return to run after its slot is emptied, so the call must not rely
    // on the stored callable remaining in place.
    acoes.definirSairDaConta({});
    return core::Task<void>::fromValue();
  });
  wait(acoes.sairDaConta());
  // The slot is now empty, so this second call takes the no-callback path.
  EXPECT_TRUE(acoes.sairDaConta().isReady());
}

}  // namespace
