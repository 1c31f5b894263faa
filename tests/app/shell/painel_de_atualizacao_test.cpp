/*
 * Checks the text shown for a failed update and the panel that runs an update check. The fixture
 * gives the panel a real update service, a checkOnline callback whose answer comes from a
 * Completer, and an onChanged callback that counts. Holding that answer back keeps a check in
 * progress, so a test can start a second check or close the panel before releasing it.
 */
#include "app/shell/painel_de_atualizacao.hpp"

#include <gtest/gtest.h>

#include "app/core/update/cliente_de_atualizacao.hpp"
#include "app/core/update/update_configuration.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/fake_clock.hpp"
#include "tests/app/core/async/async_test_support.hpp"

namespace narvo::shell {
namespace {

using core::MotivoDaFalhaNaAtualizacao;

// A missing reason shares the text of desconhecido, so six kinds give seven rows.
TEST(TextoDoMotivoDaFalhaTest, EveryKindHasItsMessage) {
  auto t = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  ASSERT_TRUE(t);
  struct Caso {
    std::optional<MotivoDaFalhaNaAtualizacao> motivo;
    std::string texto;
  } casos[] = {
      {MotivoDaFalhaNaAtualizacao::rede, t->updateFailedNetwork()},
      {MotivoDaFalhaNaAtualizacao::espaco, t->updateFailedDiskSpace()},
      {MotivoDaFalhaNaAtualizacao::arquivo, t->updateFailedFile()},
      {MotivoDaFalhaNaAtualizacao::instalador, t->updateFailedInstaller()},
      {MotivoDaFalhaNaAtualizacao::seguranca, t->updateFailedVerification()},
      {MotivoDaFalhaNaAtualizacao::desconhecido, t->updateFailedUnknown()},
      {std::nullopt, t->updateFailedUnknown()},
  };
  for (const auto& caso : casos) EXPECT_EQ(textoDoMotivoDaFalha(*t, caso.motivo), caso.texto);
  // The table compares lookups with lookups; this literal pins the English wording and the row it
  // belongs to.
  EXPECT_EQ(textoDoMotivoDaFalha(*t, MotivoDaFalhaNaAtualizacao::rede), "No connection. Check your internet and try again.");
}

class PainelTest : public core::test::AsyncTest {
 protected:
  PainelTest() {
    core::UpdateCollaborators deps;
    deps.inAppImage = [] { return false; };  // every check: up to date, no request
    servico = std::make_shared<core::AtualizacaoDoApp>(std::make_shared<core::ClienteDeAtualizacao>(
                                                           core::UpdateConfiguration{}, deps),
                                                       clock, [] { return core::Task<void>::fromValue(); });
    UpdatePanelSource fonte;
    fonte.service = servico;
    fonte.checkOnline = [this] {
      ++versoes;
      return online.task();
    };
    fonte.onChanged = [this] { ++mudancas; };
    painel = std::make_shared<PainelDeAtualizacao>(fonte);
  }
  // clock is declared before servico, so it is still alive here and outlives the fixture's own
  // reference to the service.
  ~PainelTest() override { servico->descartar(); }

  core::FakeClock clock;
  std::shared_ptr<core::AtualizacaoDoApp> servico;
  std::shared_ptr<PainelDeAtualizacao> painel;
  core::Completer<bool> online;
  int versoes = 0;
  int mudancas = 0;
};

TEST_F(PainelTest, NoUpdateAsksTheBackendThenShowsTheNotice) {
  auto verificacao = watch(painel->verificarAgora());
  EXPECT_TRUE(painel->verificando());
  // The first check is still held by online, yet this call must finish by itself without asking
  // checkOnline again.
  auto segunda = watch(painel->verificarAgora());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return versoes == 1 && segunda->done; }));
  online.complete(false);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return verificacao->done; }));
  EXPECT_FALSE(painel->verificando());
  EXPECT_TRUE(painel->mostrarMensagem());
  EXPECT_EQ(versoes, 1) << "one check while one runs";
  auto t = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  EXPECT_EQ(painel->textoDaMensagem(*t), "Couldn't download the update. Try again.");
}

TEST_F(PainelTest, AScreenThatWentChangesNothingMore) {
  auto verificacao = watch(painel->verificarAgora());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return versoes == 1; }));
  // Taken once the check has reached checkOnline, so the changes made while starting it are not
  // counted against encerrar().
  const int vistas = mudancas;
  painel->encerrar();
  online.complete(true);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return verificacao->done; }));
  EXPECT_EQ(mudancas, vistas);
  EXPECT_FALSE(painel->mostrarMensagem());
  // Closing is final for the dialog too: asking for it afterwards leaves it closed.
  painel->mostrarDialogoUmaVez();
  EXPECT_FALSE(painel->dialogoAberto());
}

}  // namespace
}  // namespace narvo::shell
