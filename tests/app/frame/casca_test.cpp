// The shell layout's index and guide timing, the start-up flow's account choice and phases, and
// the loading screen's throttle, completion, cancel and failure: the real provider against the
// fake Xtream-style server, the real preloader and caches, the fake clock.
#include <gtest/gtest.h>

#include "app/catalogue_data/atualizacao_de_conteudo.hpp"
#include "app/catalogue_data/valor_observado.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/timeout_error.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/frame/desktop_layout_state.hpp"
#include "app/frame/fluxo_de_inicio.hpp"
#include "app/frame/loading_screen_state.hpp"
#include "app/frame/startup_flow_state.hpp"
#include "app/frame/regras_da_casca.hpp"
#include "tests/app/catalogue/xtream_provider_test_access.hpp"
#include "tests/app/catalogue_data/local_catalogue_support.hpp"
#include "tests/app/frame/desktop_layout_state_test_access.hpp"

// What the tests read of LoadingScreenState: test support, outside the product class.
namespace narvo::frame::test {

struct LoadingScreenStateTestAccess {
  // Becomes true before aoConcluir is called: a finished load still waits 380 ms on the clock
  // before it opens the shell.
  static bool concluido(const LoadingScreenState& t) { return t.concluido_; }
  static bool cancelado(const LoadingScreenState& t) { return t.cancelado_; }
};

// What the tests read of StartupFlowState: test support, outside the product class.
struct StartupFlowStateTestAccess {
  // Set once the expired-account toast was given; it holds back a second toast until a valid
  // account is active.
  static bool vencidaAvisada(const StartupFlowState& t) { return t.vencidaAvisada_; }
};

}  // namespace narvo::frame::test

using StartupStateAccess = narvo::frame::test::StartupFlowStateTestAccess;
using LayoutStateAccess = narvo::frame::test::DesktopLayoutStateTestAccess;
using LoadingStateAccess = narvo::frame::test::LoadingScreenStateTestAccess;

namespace narvo::frame {
namespace {

using namespace std::chrono_literals;
using catalogue::XtreamAccount;
using catalogue::test::account;
using narvo::test::FakeXtreamServer;
using ProviderAccess = narvo::catalogue::test::XtreamProviderTestAccess;

// Builds the layout state on the fixture's provider and fake clock. Guide loads are recorded as
// account ids instead of being performed, so guias tells both how many were asked for and for
// which account.
class CascaTest : public catalogue_data::test::LocalCatalogueTest {
 protected:
  // Both arguments may stay null for a test that needs neither settings nor finished refreshes.
  // concluidas is a raw pointer, so the caller declares it before the layout and it outlives it.
  std::unique_ptr<DesktopLayoutState> layout(std::shared_ptr<core::SettingsProvider> ajustes = nullptr,
                                                core::ChangeNotifier* concluidas = nullptr) {
    LayoutDependencies d;
    d.provider = provider;
    d.settings = std::move(ajustes);
    d.completedRefreshes = concluidas;
    d.clock = &clock;
    d.loadGuide = [this](const XtreamAccount& conta) { guias.push_back(conta.id()); };
    return std::make_unique<DesktopLayoutState>(std::move(d));
  }
  // Drops the lists in memory whose key starts with the prefix, which lowers the count of that
  // kind without a request. rfind(p, 0) can match at position 0 only, so it is a prefix test.
  // Callers announce the change themselves with notifyChanged().
  void semLista(const char* prefixo) {
    const std::string p = prefixo;
    provider->removeMemoryKeysWhere([&](const std::string& k) { return k.rfind(p, 0) == 0; });
  }
  std::vector<std::string> guias;
};

TEST_F(CascaTest, TheIndexIsFilledAtOnceAndTheGuideAsksFourSecondsLater) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  wait(provider->loadMovies());
  auto estado = layout();
  EXPECT_EQ(LayoutStateAccess::rebuilds(*estado), 1);
  // The index is filled by work that ends on the main loop, so real time has to pass here. The
  // fake clock stands still meanwhile, and the guide's 4 s have not begun to run out.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return estado->indice()->movies().size() == 120; }, 5s));
  EXPECT_EQ(estado->indice()->accountId(), std::optional<std::string>("a"));
  clock.advance(3999ms);
  EXPECT_TRUE(guias.empty());
  clock.advance(1ms);
  EXPECT_EQ(guias, std::vector<std::string>{"a"});
  clock.advance(10s);
  EXPECT_EQ(guias.size(), 1u);
}

TEST_F(CascaTest, ANotificationThatChangesNoCountAndNotTheAccountDoesNotRebuild) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  wait(provider->loadMovies());
  auto estado = layout();
  provider->notifyChanged();
  // The movies and the account are the same as at the first build, so the notification starts no
  // timer and the 2 s below have nothing to fire.
  EXPECT_FALSE(LayoutStateAccess::rebuildPending(*estado));
  clock.advance(2s);
  EXPECT_EQ(LayoutStateAccess::rebuilds(*estado), 1);
}

TEST_F(CascaTest, FiveChangesWithinTheDelayGiveOneRebuildSevenHundredMsAfterTheLast) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  wait(provider->loadMovies());
  wait(provider->loadSeries());
  wait(provider->loadLiveChannels());
  auto estado = layout();
  const char* listas[] = {"live_", "series_", "movies_"};
  for (int i = 0; i < 5; ++i) {
    // Each pass has to alter a count, or its notification would be ignored: passes 0 to 2 empty
    // the channels, series and movies, passes 3 and 4 load the channels and series again.
    if (i < 3) semLista(listas[i]);
    else if (i == 3) wait(provider->loadLiveChannels());
    else wait(provider->loadSeries());
    provider->notifyChanged();
    clock.advance(100ms);
  }
  EXPECT_EQ(LayoutStateAccess::rebuilds(*estado), 1);
  // Each change restarts the 700 ms. The last one came at 400 ms and the loop ended at 500 ms, so
  // 599 ms more reach 699 ms after it, and the next millisecond fires the single rebuild.
  clock.advance(599ms);
  EXPECT_EQ(LayoutStateAccess::rebuilds(*estado), 1);
  clock.advance(1ms);
  EXPECT_EQ(LayoutStateAccess::rebuilds(*estado), 2);
  clock.advance(2s);
  EXPECT_EQ(LayoutStateAccess::rebuilds(*estado), 2);
}

// Thirty movies become thirty series: the total stays, the index must not.
TEST_F(CascaTest, AChangeThatKeepsTheTotalStillRebuilds) {
  FakeXtreamServer server(catalogue::test::serverOptions(30, 30));
  startOnServer(server);
  wait(provider->loadMovies());
  auto estado = layout();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return estado->indice()->movies().size() == 30; }, 5s));
  // Movies go from 30 to 0 and series from 0 to 30. A check of the sum alone would see 30 both
  // times and leave the old movies in the index.
  semLista("movies_");
  wait(provider->loadSeries());
  provider->notifyChanged();
  EXPECT_TRUE(LayoutStateAccess::rebuildPending(*estado));
  clock.advance(700ms);
  EXPECT_EQ(LayoutStateAccess::rebuilds(*estado), 2);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return estado->indice()->series().size() == 30; }, 5s));
  EXPECT_TRUE(estado->indice()->movies().empty());
}

TEST_F(CascaTest, ACategoryOrderRebuildsAtOnceAndAnotherSettingDoesNot) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  auto ajustes = core::SettingsProvider::loadFromPreferences(*prefs_);
  auto estado = layout(ajustes);
  // This setting has no bearing on the index, while the category order below rebuilds without the
  // 700 ms delay: the clock is not advanced in this test.
  ajustes->setHideFeaturedCarousel(true);
  EXPECT_EQ(LayoutStateAccess::rebuilds(*estado), 1);
  ajustes->definirOrdemDasCategorias(core::CatalogoDasCategorias::filmes, core::OrdemDasCategorias::alfabetica);
  EXPECT_EQ(LayoutStateAccess::rebuilds(*estado), 2);
  ASSERT_TRUE(LayoutStateAccess::ordensAplicadas(*estado));
  // Position 1 holds the order for filmes. Position 0 belongs to another catalogue and must keep
  // its own order when this one changes.
  EXPECT_EQ((*LayoutStateAccess::ordensAplicadas(*estado))[1], core::OrdemDasCategorias::alfabetica);
  EXPECT_EQ((*LayoutStateAccess::ordensAplicadas(*estado))[0], core::OrdemDasCategorias::recomendada);
}

TEST_F(CascaTest, AFinishedRefreshRebuildsWithTheSameCounts) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  catalogue_data::ValorObservado<int> concluidas{0};
  auto estado = layout(nullptr, &concluidas);
  // No list is loaded here, so the counts stay equal throughout; the new value alone brings the
  // second rebuild, and without a delay.
  concluidas.setValue(1);
  EXPECT_EQ(LayoutStateAccess::rebuilds(*estado), 2);
}

TEST_F(CascaTest, TheGuideFollowsTheAccountOnlyWhenItEndsOnAnotherOne) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  auto estado = layout();
  clock.advance(4s);
  ASSERT_EQ(guias, std::vector<std::string>{"a"});
  // Away and back within 4 s: the guide of "a" is already there.
  provider->setActiveAccount("b");
  // One second on "b" is shorter than the guide's 4 s, and the return ends on the account whose
  // guide was already asked for, so no load follows.
  clock.advance(1s);
  provider->setActiveAccount("a");
  clock.advance(5s);
  EXPECT_EQ(guias, std::vector<std::string>{"a"});
  // A real switch: the index 700 ms later, the guide 4 s later.
  const int antes = LayoutStateAccess::rebuilds(*estado);
  provider->setActiveAccount("c");
  clock.advance(700ms);
  EXPECT_EQ(LayoutStateAccess::rebuilds(*estado), antes + 1);
  // 3300 ms on top of the 700 ms above make the 4 s since the switch to "c".
  clock.advance(3300ms);
  EXPECT_EQ(guias, (std::vector<std::string>{"a", "c"}));
}

TEST_F(CascaTest, WithoutAnActiveAccountTheGuideTimerLoadsNothing) {
  // The provider has no accounts, so when the 4 s are over there is no id to hand to loadGuide,
  // and the timer does not stay pending for one to appear.
  start({});
  auto estado = layout();
  clock.advance(5s);
  EXPECT_FALSE(LayoutStateAccess::guidePending(*estado));
  EXPECT_TRUE(guias.empty());
}

TEST_F(CascaTest, ALayoutRemovedBeforeItsTimersLeavesThemSilent) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  auto estado = layout();
  // The switch leaves timers pending at the moment the state is destroyed. They must not reach it
  // when the clock passes 700 ms and 4 s; an entry in guias would mean that one outlived its
  // owner.
  provider->setActiveAccount("b");
  estado.reset();
  clock.advance(5s);
  EXPECT_TRUE(guias.empty());
}

// ---- the account choice ----

XtreamAccount comExpiracao(XtreamAccount c, std::optional<std::string> data, bool vencida = false) {
  // An account is built from a whole set of fields, so the copy is altered and made into a new
  // account. Date and flag are set separately because either one can make an account expired.
  auto f = c.fields();
  f.expirationDate = std::move(data);
  f.isExpired = vencida;
  return XtreamAccount(std::move(f));
}

TEST(EscolhaDaConta, UsableRecentOrOnlyAccountsAreTakenOtherwiseTheUserPicks) {
  const XtreamAccount a = account("a", "http://127.0.0.1:1", "user", "pass");
  const XtreamAccount b = account("b", "http://127.0.0.1:1", "u2", "p2");
  // One account is expired by its flag and has no date, the other by its date with the flag off;
  // escolherConta() has to refuse both.
  const XtreamAccount vencida = comExpiracao(account("v", "http://127.0.0.1:1", "u3", "p3"), std::nullopt, true);
  const XtreamAccount passada = comExpiracao(account("p", "http://127.0.0.1:1", "u4", "p4"), "1700000000");
  // ultima is the id of the recently used account. It wins while it is usable; once expired it
  // yields no choice, even when another account would do. An id that matches no account counts as
  // no recent use, so {a} with "x" gives "a", while two usable accounts without a recent one leave
  // the choice to the user.
  struct Caso {
    const char* nome;
    std::vector<XtreamAccount> contas;
    std::optional<std::string> ultima;
    std::optional<std::string> escolhida;
  } casos[] = {
      {"one usable, no recent use", {a}, std::nullopt, "a"},
      {"one flagged expired", {vencida}, std::nullopt, std::nullopt},
      {"one past its expiry date", {passada}, std::nullopt, std::nullopt},
      {"two, recent use of b", {a, b}, "b", "b"},
      {"two, no recent use", {a, b}, std::nullopt, std::nullopt},
      {"the recent one expired since, even alone", {vencida}, "v", std::nullopt},
      {"the recent one expired, another usable", {vencida, a}, "v", std::nullopt},
      {"a recent id that is gone, one account", {a}, "x", "a"},
      {"no accounts", {}, "a", std::nullopt},
  };
  for (const auto& c : casos) {
    auto escolhida = escolherConta(c.contas, c.ultima);
    EXPECT_EQ(escolhida ? std::optional<std::string>(escolhida->id()) : std::nullopt, c.escolhida) << c.nome;
  }
}

TEST(RegrasDaCasca, WidthBreakpointsKeysAndTheMenuHeader) {
  // Each width is tried on both sides of its limit: 1119 and 1120 for the side bar, 1179 and 1180
  // for the wide account button. The first argument of lateralExpandida() can keep the bar
  // collapsed even at 1920.
  EXPECT_FALSE(lateralExpandida(true, 1119));
  EXPECT_FALSE(botaoDaLateralHabilitado(1119));
  EXPECT_TRUE(lateralExpandida(true, 1120));
  EXPECT_FALSE(lateralExpandida(false, 1920));
  EXPECT_TRUE(botaoDaLateralHabilitado(1120));
  EXPECT_FALSE(botaoDaContaLargo(1179));
  EXPECT_TRUE(botaoDaContaLargo(1180));
  // The slash opens the search only while both flags are false; either one leaves the key alone.
  EXPECT_TRUE(barraAbreABusca("/", false, false));
  EXPECT_FALSE(barraAbreABusca("/", true, false));
  EXPECT_FALSE(barraAbreABusca("/", false, true));
  EXPECT_FALSE(barraAbreABusca("a", false, false));
  // Mouse buttons 8 and 9 map to back and forward. Button 1 gives 0, so an ordinary click carries
  // no navigation flag.
  EXPECT_EQ(flagsDoBotaoDoMouse(8), kBotaoDeVoltar);
  EXPECT_EQ(flagsDoBotaoDoMouse(9), kBotaoDeAvancar);
  EXPECT_EQ(flagsDoBotaoDoMouse(1), 0u);
  EXPECT_EQ(dicaDoItemRecolhido("Início", itemDaSecao(shell::SecaoDesktop::inicio)), "Início   Ctrl+1");
  EXPECT_EQ(shell::itensDaBarraLateral().back().secao, shell::SecaoDesktop::configuracoes);
  // The title falls back in steps: the name, then the e-mail address, then the product name. The
  // address is still returned as email when it already serves as the title.
  EXPECT_EQ(cabecalhoDoMenuDaConta("Casa", "ana@example.org").title, "Casa");
  EXPECT_EQ(cabecalhoDoMenuDaConta(std::nullopt, "ana@example.org").title, "ana@example.org");
  EXPECT_EQ(cabecalhoDoMenuDaConta(std::nullopt, "ana@example.org").email, std::optional<std::string>("ana@example.org"));
  EXPECT_EQ(cabecalhoDoMenuDaConta(std::nullopt, std::nullopt).title, "Narvo Player");
  EXPECT_FALSE(cabecalhoDoMenuDaConta(std::nullopt, std::nullopt).email);
}

// ---- the flow ----

class FluxoTest : public CascaTest {
 protected:
  void SetUp() override {
    CascaTest::SetUp();
    // The cache reads prefs_ at the time of each call and shares the fake clock, which lets a test
    // age the remembered account by advancing hours.
    cacheDoProgresso = std::make_unique<library::ContentProgressCache>(
        [this] { return core::Task<core::AppPreferences*>::fromValue(prefs_.get()); }, &clock);
  }
  // Replaces the flow's outside effects by records: goHome counts, showError joins text and icon
  // with "|", and afterFrame queues its function until rodarAdiados() runs it. The preloader is
  // read when its lambda runs, not here, so a test that never asks for a cached catalogue can do
  // without makeLocalParts().
  std::unique_ptr<StartupFlowState> fluxo() {
    StartupFlowDependencies d;
    d.provider = provider;
    d.lastAccount = [this] { return cacheDoProgresso->lastAccountId(); };
    d.temCatalogoEmCache = [this](std::string id) { return preloader->temCatalogoEmCache(provider, std::move(id)); };
    d.goHome = [this] { ++inicios; };
    d.showError = [this](const std::string& m, const std::string& icone) { avisos.push_back(m + "|" + icone); };
    d.afterFrame = [this](std::function<void()> f) { adiados.push_back(std::move(f)); };
    auto f = std::make_unique<StartupFlowState>(std::move(d));
    // The handler needs the flow's own pointer, so it can be set only once the object exists.
    f->onPhaseChanged = [this, p = f.get()] { fases.push_back(p->viewKey()); };
    return f;
  }
  void rodarAdiados() {
    // The queue is moved out first, so a function that queues another one adds to a fresh list
    // instead of changing the vector under the loop. The new one waits for the next call.
    auto a = std::move(adiados);
    adiados.clear();
    for (auto& f : a) f();
  }
  std::unique_ptr<library::ContentProgressCache> cacheDoProgresso;
  int inicios = 0;
  std::vector<std::string> avisos, fases;
  std::vector<std::function<void()>> adiados;
};

TEST_F(FluxoTest, TheLastAccountCountsFor24Hours) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  makeLocalParts();
  wait(cacheDoProgresso->rememberLastAccount("b"));
  // The account is remembered at hour 0 and looked up at 23 h and at 25 h. The first look-up is
  // within the limit and loads "b"; the second is past it, and with several accounts set up the
  // flow has to show the picker.
  clock.advance(23h);
  auto f = fluxo();
  wait(f->decidirConta());
  EXPECT_EQ(f->fase(), FaseDoFluxo::carregando);
  EXPECT_EQ(f->viewKey(), "carregando_b");
  // Nothing was loaded in this test, so "b" has no cached catalogue.
  EXPECT_FALSE(f->temCache());
  clock.advance(2h);
  auto g = fluxo();
  wait(g->decidirConta());
  EXPECT_EQ(g->fase(), FaseDoFluxo::perfis);
}

TEST_F(FluxoTest, AFailingLookUpLeadsToThePickerAndAPickedAccountChecksItsCache) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  // With a single usable account the flow would normally load it without asking, as it does
  // further down. The picker can therefore be put down to the failed look-up.
  start({account("a", server.baseUrl(), "user", "pass")});
  makeLocalParts();
  auto f = fluxo();
  // Replace the look-up by one that fails.
  StartupFlowDependencies d;
  d.provider = provider;
  // The function throws before it returns a task, so decidirConta() has to deal with an error from
  // the call itself. The wait below ends normally, which shows that the error stops inside.
  d.lastAccount = []() -> core::Task<std::optional<std::string>> { throw std::runtime_error("store gone"); };
  StartupFlowState falho(std::move(d));
  wait(falho.decidirConta());
  EXPECT_EQ(falho.fase(), FaseDoFluxo::perfis);
  // The only account, with its catalogue cached: loading from the cache.
  provider->setActiveAccount("a");
  wait(provider->loadMovies(false, true));
  wait(f->decidirConta());
  EXPECT_EQ(f->fase(), FaseDoFluxo::carregando);
  EXPECT_TRUE(f->temCache());
  wait(f->conferirCache(provider->accounts().front()));
  EXPECT_TRUE(f->temCache());
}

TEST_F(FluxoTest, AnExpiredAccountInTheShellGivesOneToastAndThePicker) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  makeLocalParts();
  auto f = fluxo();
  // Brings the flow into the shell as a picked account would: the cache check first, then the end
  // of loading. The ASSERT stops the test if pronto is not reached, since the expiry is meant to
  // hit an account already in use.
  wait(f->conferirCache(*provider->activeAccount()));
  f->loadingDone();
  ASSERT_EQ(f->fase(), FaseDoFluxo::pronto);
  wait(provider->markActiveAccountProblem(std::string("Expired"), std::nullopt));
  provider->notifyChanged();
  // Work the flow put off through afterFrame is still queued here and has to run before the phase
  // and the notices are read.
  rodarAdiados();
  EXPECT_EQ(f->fase(), FaseDoFluxo::perfis);
  EXPECT_EQ(inicios, 1);
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_NE(avisos[0].find("event_busy_rounded"), std::string::npos);
  // Back in the shell with the same expired account: a further notification gives no second toast.
  f->loadingDone();
  provider->notifyChanged();
  rodarAdiados();
  EXPECT_EQ(avisos.size(), 1u);
  // A valid account clears the mark; the next expiry warns again.
  provider->setActiveAccount("b");
  EXPECT_FALSE(StartupStateAccess::vencidaAvisada(*f));
}

// The panel refuses the password of the account in use (changed there): the catalogue request
// the shell makes flags it, and the picker comes back with the wrong-credentials text, not the
// expired-account one.
TEST_F(FluxoTest, ACatalogueRequestTheServerRefusesSaysThePasswordIsWrong) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  // The password is the one the server does not accept, while the expiry date lies far ahead, so
  // the picker cannot be explained by a real expiry.
  auto conta = account("a", server.baseUrl(), "user", "changed").fields();
  conta.expirationDate = "4102444800";  // 2100
  start({XtreamAccount(conta)});
  provider->setActiveAccount("a");
  makeLocalParts();
  auto f = fluxo();
  wait(f->conferirCache(*provider->activeAccount()));
  f->loadingDone();
  ASSERT_EQ(f->fase(), FaseDoFluxo::pronto);
  wait(provider->loadMovies(true));
  rodarAdiados();
  EXPECT_EQ(f->fase(), FaseDoFluxo::perfis);
  ASSERT_EQ(avisos.size(), 1u);
  // Nothing follows the "|" because this toast has no icon, unlike the expired account's
  // event_busy_rounded.
  EXPECT_EQ(avisos[0], "Usuário ou senha incorretos.|");
  ASSERT_TRUE(provider->activeAccount());
  // A refused login sets the same mark as an expiry, so isExpired() alone does not tell the two
  // apart; the status "Auth Failed" names the cause.
  EXPECT_TRUE(provider->activeAccount()->isExpired());
  EXPECT_EQ(provider->activeAccount()->status(), "Auth Failed");
}

TEST_F(FluxoTest, ALoadingFailureShowsItsOwnTextWithoutPrefixOrSecrets) {
  start({});
  auto f = fluxo();
  // The message holds an address with a password in its query. The toast has to keep the readable
  // part, "falhou", and lose the password and the "Exception:" prefix.
  f->loadingFailed(
      std::make_exception_ptr(core::Exception("falhou http://127.0.0.1:9/player_api.php?username=joao&password=segredo")));
  EXPECT_EQ(f->fase(), FaseDoFluxo::perfis);
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0].find("Exception:"), std::string::npos) << avisos[0];
  EXPECT_EQ(avisos[0].find("segredo"), std::string::npos) << avisos[0];
  EXPECT_NE(avisos[0].find("falhou"), std::string::npos) << avisos[0];
}

// The failures users met on this toast: none shows a type name, a code or a reply's bytes.
TEST_F(FluxoTest, ALoadingFailureNeverShowsDeveloperText) {
  start({});
  auto f = fluxo();
  for (const std::exception_ptr& erro :
       {std::make_exception_ptr(core::TimeoutError("Timeout")),
        std::make_exception_ptr(core::FormatError("resposta de login sem JSON: <!DOCTYPE html><html>")),
        std::make_exception_ptr(core::HttpError(core::HttpErrorKind::connectionError, "Transferred a partial file")),
        std::make_exception_ptr(std::runtime_error("A lista não existe mais"))})
    f->loadingFailed(erro);
  // Each failure has to give a toast of its own: four in, four out. The forbidden words are then
  // looked for in every notice, not just in the one whose error contained them.
  ASSERT_EQ(avisos.size(), 4u);
  for (const std::string& aviso : avisos)
    for (const char* proibido : {"narvo::", "TimeoutError", "FormatError", "HttpError", "connectionError",
                                 "std::runtime_error", "DOCTYPE", "Transferred"})
      EXPECT_EQ(aviso.find(proibido), std::string::npos) << aviso;
}

// ---- the loading screen ----

class CarregamentoTest : public FluxoTest {
 protected:
  // The screen's three ways out, finished, failed and cancelled, end in counters and a list, so a
  // test sees which one was taken and how often. The preloader goes in as a raw pointer, so
  // makeLocalParts() has to come before this call.
  std::unique_ptr<LoadingScreenState> tela(const XtreamAccount& conta, bool temCache) {
    LoadingDependencies d;
    d.provedor = provider;
    d.preloader = preloader.get();
    d.clock = &clock;
    d.rememberAccount = [this](std::string id) { return cacheDoProgresso->rememberLastAccount(std::move(id)); };
    LoadingActions a;
    a.aoConcluir = [this] { ++concluidos; };
    a.aoFalhar = [this](std::exception_ptr e) { falhas.push_back(core::exceptionText(e)); };
    a.aoCancelar = [this] { ++cancelados; };
    auto t = std::make_unique<LoadingScreenState>(std::move(d), conta, temCache, std::move(a));
    // Records the steps the screen really showed, which can be fewer than the preloader published.
    // The raw pointer to the screen is used only while its own value notifies.
    t->progressoExibido().addListener([this, p = t.get()] { exibidos.push_back(p->progressoExibido().value().step); });
    return t;
  }
  int concluidos = 0, cancelados = 0;
  std::vector<std::string> falhas;
  std::vector<int> exibidos;
};

TEST_F(CarregamentoTest, ACachedCatalogueReachesTheShellWithoutARequest380MsAfterItIsShown) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  makeLocalParts();
  // An earlier run's full load left the catalogue in the persistent cache.
  wait(preloader->preloadAll(provider, nullptr));
  // Background work of the load may still be running. It gets real time to end, so that it neither
  // refills the memory after it is cleared nor adds to the requests examined below.
  narvo::test::runMainLoopFor(300ms);
  // With the memory empty the lists can come only from the persistent cache or the server, and the
  // request check at the end rules out the server.
  provider->clearMemoryCaches();
  // Leaves "a", so that the load below has to activate it again and the check of the active
  // account means something.
  provider->setActiveAccount("b");
  narvo::test::runMainLoopFor(100ms);
  server.clearRequests();
  auto t = tela(provider->accounts().front(), true);
  wait(t->iniciarCarregamento());
  EXPECT_EQ(provider->activeAccount()->id(), "a");
  EXPECT_TRUE(LoadingStateAccess::concluido(*t));
  EXPECT_TRUE(t->progressoExibido().value().done);
  EXPECT_EQ(wait(cacheDoProgresso->lastAccountId()), std::optional<std::string>("a"));
  clock.advance(379ms);
  EXPECT_EQ(concluidos, 0);
  clock.advance(1ms);
  EXPECT_EQ(concluidos, 1);
  // No login check and no list download; only the preloader's background category names.
  for (const auto& r : server.requests())
    EXPECT_NE(r.param("action").find("_categories"), std::string::npos) << r.path << " " << r.param("action");
}

TEST_F(CarregamentoTest, AtMostOneIntermediateProgressEvery110Ms) {
  start({});
  makeLocalParts();
  auto t = tela(account("a", "http://127.0.0.1:1", "user", "pass"), true);
  // The steps are published directly, without a load. Four within one interval are held back
  // together, and after 110 ms only the latest, 4, is shown.
  for (int passo = 1; passo <= 4; ++passo) preloader->progress().publish({passo, "passo", false});
  EXPECT_TRUE(exibidos.empty());
  clock.advance(110ms);
  EXPECT_EQ(exibidos, std::vector<int>{4});
  preloader->progress().publish({5, "passo", false});
  // Step 6 arrives 50 ms into the interval that step 5 opened and does not restart it: 50 + 60 =
  // 110 ms, and 6 is shown in place of 5. With a restart it would still be waiting.
  clock.advance(50ms);
  preloader->progress().publish({6, "passo", false});
  clock.advance(60ms);
  EXPECT_EQ(exibidos, (std::vector<int>{4, 6}));
  // Completion shows at once.
  preloader->progress().publish({8, "pronto", true});
  // The clock has not moved since step 6 was shown, so a finished progress does not wait for the
  // interval.
  EXPECT_EQ(exibidos.back(), 8);
}

TEST_F(CarregamentoTest, ClosingCancelsThePreloadAndALateCompletionOpensNothing) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  makeLocalParts();
  auto t = tela(provider->accounts().front(), false);
  // The task is watched rather than waited for, so that pular() can come while the load is under
  // way.
  auto carregando = watch(t->iniciarCarregamento());
  t->pular();
  EXPECT_EQ(cancelados, 1);
  EXPECT_TRUE(LoadingStateAccess::cancelado(*t));
  // The cancelled run gets real time to come to its end; the progress published below then stands
  // for a completion that arrives too late.
  narvo::test::runMainLoopUntil([&] { return carregando->done; }, 5s);
  preloader->progress().publish({8, "pronto", true});
  // Well beyond the 380 ms after which a finished load opens the shell.
  clock.advance(1s);
  EXPECT_EQ(concluidos, 0);
  EXPECT_FALSE(preloader->isRunning());
}

// One long run as a user has it: an Xtream account, a playlist link of 1,054 entries (no
// series) added after it, then the profiles picked back and forth, each through its loading
// screen (from the cache when the catalogue is there), and once a second account's loading
// screen closed while its series still come. Every load reaches the shell in a bounded time:
// none waits for another account's list.
TEST_F(CarregamentoTest, ALongRunOfSwitchesBetweenAnAccountAndALinkAlwaysReachesTheShell) {
  FakeXtreamServer server(catalogue::test::serverOptions(400, 60));
  auto opcoesDaLista = catalogue::test::serverOptions(1000, 0);
  // 54 channels and the 1000 movies make the 1,054 entries of the link.
  opcoesDaLista.liveRows = 54;
  FakeXtreamServer lista(opcoesDaLista);
  start({});
  makeLocalParts();
  // The pointer refers to an element of what accounts() returns, so it is looked up anew for each
  // load and not kept across addAccount().
  auto contaDe = [&](const std::string& id) -> const XtreamAccount* {
    for (const auto& c : provider->accounts())
      if (c.id() == id) return &c;
    return nullptr;
  };
  // Fake time moves on with real time, so the screen's own timers and limits run.
  auto rodar = [&](std::function<bool()> pronto, std::chrono::seconds limite) {
    // The limit is in real time. Each 20 ms of it move the fake clock by 100 ms, so 10 s cover up
    // to about 50 s for the screen's timers. The loop also ends silently at the limit, and callers
    // have to check what was reached.
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!pronto() && std::chrono::steady_clock::now() < fim) {
      narvo::test::runMainLoopFor(20ms);
      clock.advance(100ms);
    }
  };
  auto carregar = [&](const std::string& id, const std::string& rodada) {
    const XtreamAccount* conta = contaDe(id);
    // An ASSERT in a lambda returns from the lambda alone: this round ends, and the test goes on
    // with the next.
    ASSERT_TRUE(conta) << rodada;
    const bool cache = wait(preloader->temCatalogoEmCache(provider, id));
    // The counter runs through the whole test, so success is one more than before, not 1.
    const int antes = concluidos;
    auto t = tela(*conta, cache);
    // Not waited for, because the fake clock has to advance while the task runs, and rodar() does
    // that.
    core::detach(t->iniciarCarregamento(), "teste");
    rodar([&] { return concluidos > antes || !falhas.empty(); }, 10s);
    ASSERT_TRUE(falhas.empty()) << rodada << ": " << falhas.front();
    ASSERT_EQ(concluidos, antes + 1) << rodada << (cache ? " (from the cache)" : "") << ": stuck at step "
                                     << t->progressoExibido().value().step << " \"" << t->progressoExibido().value().text
                                     << "\"";
    EXPECT_EQ(provider->activeAccountId(), std::optional<std::string>(id)) << rodada;
  };

  wait(provider->addAccount(server.baseUrl(), "user", "pass", std::string("Sala")));
  const std::string xtream = provider->accounts().back().id();
  carregar(xtream, "the account just added");
  // The clock moves on before another account is added; the ASSERT_NE below checks that the two
  // received different ids.
  clock.advance(5ms);
  wait(provider->addAccount(lista.baseUrl() + "/get.php?username=user&password=pass&type=m3u_plus", "", "",
                            std::string("Lista")));
  const std::string link = provider->accounts().back().id();
  ASSERT_NE(link, xtream);
  carregar(link, "the link just added");
  // Both catalogues have been loaded once by now. carregar() asks before each round whether one is
  // cached and passes the answer to the screen.
  for (int i = 1; i <= 3; ++i) {
    carregar(xtream, "back to the account, round " + std::to_string(i));
    carregar(link, "back to the link, round " + std::to_string(i));
  }

  // A second account whose series come slowly: its loading screen is closed while they come,
  // and the link is picked.
  server.setFault("get_series", narvo::test::FakeFault{.headDelay = 15s}, "u2");
  clock.advance(5ms);
  wait(provider->addAccount(server.baseUrl(), "u2", "p2", std::string("Quarto")));
  const std::string lenta = provider->accounts().back().id();
  {
    auto t = tela(*contaDe(lenta), false);
    core::detach(t->iniciarCarregamento(), "teste");
    // Waits until the slow request has reached the server. Closing earlier would cancel a load
    // that had not come to its series yet.
    rodar([&] {
            for (const auto& r : server.requests())
              if (r.param("action") == "get_series" && r.param("username") == "u2") return true;
            return false;
          },
          10s);
    // The screen is destroyed right after this call, while its detached task and the slow request
    // may still be open. Neither may hold up the next load.
    t->pular();
  }
  // The 10 s limit in carregar() is shorter than the 15 s delay, so a load that waited for the
  // slow series would fail here.
  carregar(link, "the link after closing a slow load");
  carregar(xtream, "the account after closing a slow load");
}

// A run that shows no sign of life gives up after its limit (a message and a retry) instead of
// keeping the last progress on screen for ever; the retry loads the account again.
TEST_F(CarregamentoTest, ARunWithoutSignOfLifeGivesUpAndTheRetryLoadsAgain) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  makeLocalParts();
  // What the screen shows first: the previous account's finished load.
  preloader->progress().publish({catalogue_data::kPreloadLastStep, "Finalizing…", true});
  auto preso = std::make_shared<core::Completer<void>>();
  // The lambda reads this by reference, so setting it to false before retry() lets the second
  // attempt through while the first still hangs on preso.
  bool travar = true;
  LoadingDependencies d;
  d.provedor = provider;
  d.preloader = preloader.get();
  d.clock = &clock;
  d.rememberAccount = [&, preso](std::string id) -> core::Task<void> {
    if (travar) return preso->task();  // a join that never completes
    return cacheDoProgresso->rememberLastAccount(std::move(id));
  };
  LoadingActions a;
  a.aoConcluir = [this] { ++concluidos; };
  a.aoFalhar = [this](std::exception_ptr e) { falhas.push_back(core::exceptionText(e)); };
  LoadingScreenState estado(std::move(d), provider->accounts().front(), false, std::move(a));
  int mudancas = 0;
  estado.onTimedOutChanged = [&] { ++mudancas; };
  core::detach(estado.iniciarCarregamento(), "teste");
  // Waits in real time until "a" is active and the switch is over, so that the blocked call is
  // what the run hangs on when the fake clock moves.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return provider->activeAccountId() == std::optional<std::string>("a") &&
                                                         !ProviderAccess::switchInProgress(*provider); }, 5s));
  narvo::test::runMainLoopFor(100ms);
  // One second short of the limit changes nothing, and the next second ends the wait. Giving up is
  // a state of its own: neither aoConcluir nor aoFalhar is called.
  clock.advance(kLimiteAteOPrimeiroPasso - 1s);
  EXPECT_FALSE(estado.timedOut());
  clock.advance(1s);
  EXPECT_TRUE(estado.timedOut());
  EXPECT_EQ(mudancas, 1);
  EXPECT_EQ(concluidos, 0);
  EXPECT_TRUE(falhas.empty());

  travar = false;
  // Leaves the timed-out state at once, before the new attempt has a result, which is the second
  // of the two changes counted.
  estado.retry();
  EXPECT_FALSE(estado.timedOut());
  EXPECT_EQ(mudancas, 2);
  // The 20 s are only a ceiling against a hang; the loop ends with the first result, and the
  // checks below tell which it was.
  const auto fim = std::chrono::steady_clock::now() + 20s;
  while (concluidos == 0 && falhas.empty() && std::chrono::steady_clock::now() < fim) {
    narvo::test::runMainLoopFor(20ms);
    clock.advance(100ms);
  }
  EXPECT_EQ(concluidos, 1);
  EXPECT_TRUE(falhas.empty()) << (falhas.empty() ? "" : falhas.front());
  // The first attempt's late end changes nothing.
  preso->complete();
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(concluidos, 1);
  EXPECT_FALSE(estado.timedOut());
}

TEST_F(CarregamentoTest, ARefusedActivationReportsItsError) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  // The two accounts share address and user name, so the refusal of "x" comes from its password.
  start({account("a", server.baseUrl(), "user", "pass"), account("x", server.baseUrl(), "user", "errada")});
  makeLocalParts();
  auto t = tela(provider->accounts()[1], false);
  // The wait itself does not throw: the error arrives through aoFalhar, once, and no preload is
  // left running.
  wait(t->iniciarCarregamento());
  ASSERT_EQ(falhas.size(), 1u);
  EXPECT_EQ(concluidos, 0);
  EXPECT_FALSE(preloader->isRunning());
}

}  // namespace
}  // namespace narvo::frame
