/*
 * Exercises section and page navigation without a real interface. A fake navigator holds the open
 * pages and reports to the observer owned by the navigation object, whose bookkeeping is queued
 * until the test ends the frame with fimDoQuadro(). A test therefore acts, ends the frame, and
 * then looks at the histories through the access helper. The cases cover back and forward order,
 * the history limit, the back interceptor, the player count and a restart.
 */
#include "app/shell/navegacao_desktop.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "app/core/async/completer.hpp"
#include "app/shell/page_navigator.hpp"
#include "app/shell/pagina_desktop.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/shell/navegacao_desktop_test_access.hpp"

using NavigationAccess = narvo::shell::test::NavegacaoDesktopTestAccess;

namespace narvo::shell {
namespace {

// A navigator that keeps its routes in a list and reports to the observer as a real one would.
class FakeNavegador : public PageNavigator {
 public:
  explicit FakeNavegador(ui_kit::RouteObserver& observador) : observador_(observador) {}

  // The copy of the completer kept in the route and the returned task belong together, so the
  // caller's task stays pending until the page is popped or removed.
  core::Task<std::any> pushPage(PaginaPtr pagina) override {
    core::Completer<std::any> fim;
    rotas.push_back({pagina, fim});
    ++empurradas;
    observador_.routePushed(std::any(pagina));
    return fim.task();
  }
  void pop() override { fecharTopo(std::any{}); }
  // The section root isn't in rotas, so going back to the first route means emptying the list. The
  // pages close from the top down, each with its own report.
  void popToFirst() override {
    while (!rotas.empty()) fecharTopo(std::any{});
  }
  // The page closes itself with a value.
  void fecharTopo(std::any valor) {
    // Copies the route out before removing it, since both its completer and its page are still
    // needed. At least one page must be open.
    auto rota = rotas.back();
    rotas.pop_back();
    rota.fim.complete(std::move(valor));
    observador_.routePopped(std::any(rota.pagina));
  }
  // Differs from a pop only in what the observer hears: routeRemoved instead of routePopped. That
  // is what keeps the page out of the forward list.
  void removerTopo() {
    auto rota = rotas.back();
    rotas.pop_back();
    rota.fim.complete(std::any{});
    observador_.routeRemoved(std::any(rota.pagina));
  }

  struct Rota {
    PaginaPtr pagina;
    core::Completer<std::any> fim;
  };
  std::vector<Rota> rotas;  // over the section root
  // Counts pushes and never goes down, so a refused push shows up even after pages have closed.
  int empurradas = 0;

 private:
  ui_kit::RouteObserver& observador_;
};

class NavegacaoDesktopTest : public core::test::AsyncTest {
 protected:
  // Member order matters here. quadro must exist before nav can queue into it, and navegador is
  // built from the observer that nav owns.
  NavegacaoDesktopTest() : nav([this](std::function<void()> f) { quadro.push_back(std::move(f)); }), navegador(nav.observador()) {
    nav.chaveDoNavegador.current = &navegador;
    nav.addListener([this] { ++avisos; });
  }
  // The end of the frame: the observer's records run.
  void fimDoQuadro() {
    // Takes each entry off the queue before running it, because it may queue further work.
    // Whatever is added meanwhile runs in the same call.
    while (!quadro.empty()) {
      auto f = std::move(quadro.front());
      quadro.pop_front();
      f();
    }
  }
  template <class T>
  static void runMainLoopUntilDone(const core::test::Outcome<T>& saida) {
    // A page's result is delivered through the main loop, so it isn't there immediately after the
    // page closes.
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return saida.done; }));
  }
  // The content is null because these tests look only at a page's key and at which object it is.
  static PaginaPtr pagina(std::string chave) { return std::make_shared<PaginaDesktop>(std::move(chave), nullptr); }

  std::deque<std::function<void()>> quadro;
  NavegacaoDesktop nav;
  FakeNavegador navegador;
  int avisos = 0;
};

TEST_F(NavegacaoDesktopTest, TheTwoHistoriesTogetherNeverHoldMoreThanFortySections) {
  const SecaoDesktop ciclo[] = {SecaoDesktop::aoVivo, SecaoDesktop::filmes, SecaoDesktop::series};
  for (int i = 0; i < 50; ++i) nav.selecionarSecao(ciclo[i % 3]);
  EXPECT_EQ(NavigationAccess::historicoDeVolta(nav).size(), kLimiteDoHistorico);
  // The section on show is not part of the history. After the choice with i = 49, the newest entry
  // is the one left behind, i = 48, which is ciclo[0].
  EXPECT_EQ(NavigationAccess::historicoDeVolta(nav).back(), ciclo[48 % 3]);
  // Going back moves entries across instead of dropping them: 40 and 0 become 30 and 10.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(nav.voltar());
  EXPECT_EQ(NavigationAccess::historicoDeVolta(nav).size() + NavigationAccess::historicoDeAvanco(nav).size(), kLimiteDoHistorico);
  // A new section empties forward, so back grows again only up to the limit.
  nav.selecionarSecao(SecaoDesktop::downloads);
  EXPECT_TRUE(NavigationAccess::historicoDeAvanco(nav).empty());
  EXPECT_LE(NavigationAccess::historicoDeVolta(nav).size(), kLimiteDoHistorico);
  // Choosing downloads added one entry to the remaining 30, so 31 steps back are possible and all
  // of them end up in the forward history.
  while (nav.voltar()) {
  }
  EXPECT_EQ(NavigationAccess::historicoDeAvanco(nav).size(), 31u);
  EXPECT_FALSE(nav.voltar());
}

TEST_F(NavegacaoDesktopTest, BackAndForwardWalkPagesFirstThenSections) {
  nav.selecionarSecao(SecaoDesktop::filmes);
  auto filme = pagina("filme:1");
  auto resultado = watch(nav.abrirPagina(filme));
  // Nothing is recorded until the frame ends.
  EXPECT_TRUE(nav.semPaginas());
  fimDoQuadro();
  ASSERT_EQ(NavigationAccess::paginasAbertas(nav).size(), 1u);
  EXPECT_TRUE(nav.podeVoltar());

  ASSERT_TRUE(nav.voltar());  // pops the page, not the section
  fimDoQuadro();
  EXPECT_EQ(nav.secao(), SecaoDesktop::filmes);
  EXPECT_TRUE(nav.semPaginas());
  ASSERT_EQ(NavigationAccess::paginasParaAvancar(nav).size(), 1u);
  EXPECT_EQ(NavigationAccess::paginasParaAvancar(nav).back(), filme);
  // The task completes even though the user simply went back. It then holds an empty std::any,
  // which tells the opener that nothing was chosen.
  runMainLoopUntilDone(*resultado);
  EXPECT_FALSE(resultado->value->has_value());

  ASSERT_TRUE(nav.avancar());  // the same page object again
  fimDoQuadro();
  ASSERT_EQ(NavigationAccess::paginasAbertas(nav).size(), 1u);
  EXPECT_EQ(NavigationAccess::paginasAbertas(nav).back(), filme);
  EXPECT_TRUE(NavigationAccess::paginasParaAvancar(nav).empty());

  ASSERT_TRUE(nav.voltar());
  fimDoQuadro();
  ASSERT_TRUE(nav.voltar());  // now the section
  EXPECT_EQ(nav.secao(), SecaoDesktop::inicio);
  EXPECT_EQ(NavigationAccess::historicoDeAvanco(nav), std::vector<SecaoDesktop>{SecaoDesktop::filmes});
  // The page-forward list goes first on forward, then the section.
  ASSERT_TRUE(nav.avancar());
  fimDoQuadro();
  // The page reopens over inicio, although it was first opened in filmes: pages waiting to go
  // forward are not tied to a section.
  EXPECT_EQ(nav.secao(), SecaoDesktop::inicio);
  EXPECT_EQ(NavigationAccess::paginasAbertas(nav).size(), 1u);
}

TEST_F(NavegacaoDesktopTest, APageClosesWithItsValueAndOpeningANewPageClearsPageForward) {
  auto a = pagina("serie:7");
  auto ra = watch(nav.abrirPagina(a));
  fimDoQuadro();
  navegador.fecharTopo(std::any(std::string("escolhido")));
  fimDoQuadro();
  runMainLoopUntilDone(*ra);
  EXPECT_EQ(std::any_cast<std::string>(*ra->value), "escolhido");
  // A page that closes itself with a value can be reached by going forward, just like one closed
  // by going back.
  EXPECT_EQ(NavigationAccess::paginasParaAvancar(nav).size(), 1u);
  (void)nav.abrirPagina(pagina("categoria:3"));
  // The forward list is cleared by the call itself, so no frame has to end first.
  EXPECT_TRUE(NavigationAccess::paginasParaAvancar(nav).empty());
}

TEST_F(NavegacaoDesktopTest, ThePageOnTopIsNotPushedAgainUnderTheSameKey) {
  (void)nav.abrirPagina(pagina("filme:1"));
  fimDoQuadro();
  // A new object with the same key is enough to be refused. The caller still gets a completed task
  // with nothing in it, so it never waits for a page that was not opened.
  auto segunda = watch(nav.abrirPagina(pagina("filme:1")));
  runMainLoopUntilDone(*segunda);
  EXPECT_FALSE(segunda->value->has_value());
  EXPECT_EQ(navegador.empurradas, 1);
  (void)nav.abrirPagina(pagina("filme:2"));
  EXPECT_EQ(navegador.empurradas, 2);
}

// The answer must come at once, because with no navigator there is no route whose closing could
// complete the task later.
TEST_F(NavegacaoDesktopTest, WithoutAMountedNavigatorAPushAnswersAtOnceWithNothing) {
  nav.chaveDoNavegador.current = nullptr;
  auto r = watch(nav.abrirPagina(pagina("filme:1")));
  runMainLoopUntilDone(*r);
  EXPECT_FALSE(r->value->has_value());
  EXPECT_EQ(navegador.empurradas, 0);
  EXPECT_EQ(nav.estadoDoNavegador(), nullptr);
}

TEST_F(NavegacaoDesktopTest, DiscardedAndRemovedPagesNeverReachForward) {
  (void)nav.abrirPagina(pagina("filme:1"));
  fimDoQuadro();
  (void)nav.abrirPagina(pagina("serie:2"));
  fimDoQuadro();
  ASSERT_EQ(NavigationAccess::paginasAbertas(nav).size(), 2u);
  nav.selecionarSecao(SecaoDesktop::series);  // closes both pages
  // The pages count as gone before the frame ends. The queued reports that run afterwards must
  // recognise them as discarded and not offer them for going forward.
  EXPECT_TRUE(nav.semPaginas());
  fimDoQuadro();
  EXPECT_TRUE(NavigationAccess::paginasParaAvancar(nav).empty());
  EXPECT_TRUE(navegador.rotas.empty());

  (void)nav.abrirPagina(pagina("categoria:9"));
  fimDoQuadro();
  // Taken away by the navigator itself and not through nav, so the report is the only way nav
  // learns of it.
  navegador.removerTopo();
  fimDoQuadro();
  EXPECT_TRUE(nav.semPaginas());
  EXPECT_TRUE(NavigationAccess::paginasParaAvancar(nav).empty());
}

TEST_F(NavegacaoDesktopTest, SelectingTheShownSectionOnlyClosesItsPages) {
  int antes = avisos;
  nav.selecionarSecao(SecaoDesktop::inicio);
  EXPECT_EQ(avisos, antes);  // nothing changed, nothing told
  (void)nav.abrirPagina(pagina("filme:1"));
  fimDoQuadro();
  antes = avisos;
  nav.selecionarSecao(SecaoDesktop::inicio);
  EXPECT_GT(avisos, antes);
  EXPECT_TRUE(NavigationAccess::historicoDeVolta(nav).empty());
  EXPECT_TRUE(nav.semPaginas());
}

TEST_F(NavegacaoDesktopTest, TheInterceptorTakesOneBackStepAndIsWithdrawnUnlessItRegisteredAgain) {
  // Only the addresses are used, as the identity of whoever registers. The values don't matter.
  int dono = 0, outro = 0;
  nav.selecionarSecao(SecaoDesktop::aoVivo);
  int chamadas = 0;
  nav.registrarInterceptador(&dono, [&] { ++chamadas; });
  EXPECT_TRUE(nav.podeVoltar());
  ASSERT_TRUE(nav.voltar());
  EXPECT_EQ(chamadas, 1);
  EXPECT_FALSE(nav.temInterceptador());
  EXPECT_EQ(nav.secao(), SecaoDesktop::aoVivo);  // the section stayed

  // A handler that registers a successor keeps it.
  std::function<void()> entrar;
  // Registers a new handler while the old one is still running. The withdrawal after a back step
  // must therefore spare a handler that was set during the call.
  entrar = [&] {
    ++chamadas;
    nav.registrarInterceptador(&dono, [&] { ++chamadas; });
  };
  nav.registrarInterceptador(&dono, entrar);
  ASSERT_TRUE(nav.voltar());
  EXPECT_TRUE(nav.temInterceptador());

  // Only the owner withdraws it.
  nav.registrarInterceptador(&outro, nullptr);
  EXPECT_TRUE(nav.temInterceptador());
  int antes = avisos;
  nav.soltarInterceptador(&outro);
  EXPECT_TRUE(nav.temInterceptador());
  nav.soltarInterceptador(&dono);
  EXPECT_FALSE(nav.temInterceptador());
  EXPECT_EQ(avisos, antes);  // soltar does not notify
  nav.registrarInterceptador(&dono, [] {});
  antes = avisos;
  // Withdrawing by registering null notifies the listeners, unlike soltarInterceptador() above.
  nav.registrarInterceptador(&dono, nullptr);
  EXPECT_FALSE(nav.temInterceptador());
  EXPECT_EQ(avisos, antes + 1);
  ASSERT_TRUE(nav.voltar());
  EXPECT_EQ(nav.secao(), SecaoDesktop::inicio);
}

TEST_F(NavegacaoDesktopTest, ThePlayerCountNeverGoesBelowZeroAndEveryChangeNotifies) {
  int antes = avisos;
  // Closing with no player open leaves the count at 0 but still notifies. The four calls take it
  // through 0, 1, 2 and 1, which gives the four notifications checked below.
  nav.playerFechou();
  EXPECT_EQ(nav.playersAbertos(), 0);
  nav.playerAbriu();
  nav.playerAbriu();
  nav.playerFechou();
  EXPECT_EQ(nav.playersAbertos(), 1);
  EXPECT_EQ(avisos, antes + 4);
}

TEST_F(NavegacaoDesktopTest, RestartReturnsToTheStartButKeepsPlayersAndTheSearchHost) {
  nav.selecionarSecao(SecaoDesktop::filmes);
  nav.selecionarSecao(SecaoDesktop::series);
  nav.voltar();
  (void)nav.abrirPagina(pagina("filme:1"));
  fimDoQuadro();
  nav.playerAbriu();
  nav.buscaPendente.setValue("abc");
  // This also selects the series section, so reiniciar() starts from a section other than inicio.
  nav.focarSecao(SecaoDesktop::series, "42");
  nav.abaDeConfiguracoes.setValue(AbaDeConfiguracoes::sobre);
  int dono = 0;
  nav.registrarInterceptador(&dono, [] {});
  int buscas = 0;
  nav.hospedeDaBusca = [&] {
    ++buscas;
    return core::Task<void>::fromValue();
  };

  nav.reiniciar();
  // Closing the pages queues reports as well. They have to run before the checks, or a page
  // slipping into the forward list would go unnoticed.
  fimDoQuadro();
  EXPECT_EQ(nav.secao(), SecaoDesktop::inicio);
  EXPECT_TRUE(NavigationAccess::historicoDeVolta(nav).empty());
  EXPECT_TRUE(NavigationAccess::historicoDeAvanco(nav).empty());
  EXPECT_TRUE(nav.semPaginas());
  EXPECT_TRUE(NavigationAccess::paginasParaAvancar(nav).empty());
  EXPECT_TRUE(navegador.rotas.empty());
  EXPECT_FALSE(nav.temInterceptador());
  EXPECT_FALSE(nav.buscaPendente.value());
  EXPECT_FALSE(nav.focoPendente.value());
  EXPECT_EQ(nav.abaDeConfiguracoes.value(), AbaDeConfiguracoes::conta);
  // The player opened before the restart still counts, since reiniciar() resets navigation and not
  // what is playing.
  EXPECT_EQ(nav.playersAbertos(), 1);
  EXPECT_FALSE(nav.podeVoltar());
  EXPECT_FALSE(nav.podeAvancar());
  // The search host survives too: with one installed, abrirBusca() returns its task, and without
  // one the result is empty.
  auto busca = nav.abrirBusca();
  ASSERT_TRUE(busca);
  EXPECT_EQ(buscas, 1);
}

TEST_F(NavegacaoDesktopTest, FocusAndAccountSettingsSetTheirRequestThenSelectTheSection) {
  nav.focarSecao(SecaoDesktop::filmes, "123");
  EXPECT_EQ(nav.secao(), SecaoDesktop::filmes);
  ASSERT_TRUE(nav.focoPendente.value());
  EXPECT_EQ(nav.focoPendente.value()->alvo, "123");
  // Starts from another tab so that the change to conta below is a real one.
  nav.abaDeConfiguracoes.setValue(AbaDeConfiguracoes::guia);
  nav.abrirConfiguracoesDaConta();
  EXPECT_EQ(nav.secao(), SecaoDesktop::configuracoes);
  EXPECT_EQ(nav.abaDeConfiguracoes.value(), AbaDeConfiguracoes::conta);
  // No search host is installed in this test, so there is nothing to open.
  EXPECT_FALSE(nav.abrirBusca());
  EXPECT_EQ(toString(SecaoDesktop::minhaLista), "SecaoDesktop.minhaLista");
}

}  // namespace
}  // namespace narvo::shell
