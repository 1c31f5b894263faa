// The full-screen live view's state on a FakeClock: zapping, number entry, the hide rules,
// volume and mute stored in the real desktop preferences (temporary file), the Escape order,
// keys, the menu, full screen and the mini-player through the window interface, the watch
// periods over the real progress provider and a recorded analytics sink.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/browse/estado_da_tela_ao_vivo_cheia.hpp"
#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/core/reporting/analytics_service.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/playback/janela_do_player.hpp"
#include "app/shell/mapa_de_atalhos_da_janela.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "tests/app/browse/live_watch_tracker_test_access.hpp"
#include "tests/app/library/progress_test_support.hpp"

namespace narvo::browse {
namespace {

using namespace std::chrono_literals;
using TrackerAccess = test::LiveWatchTrackerTestAccess;
using catalogue::ContentItem;

// The window service's behaviour: the mini-player is refused over full screen.
class JanelaDeTeste : public playback::JanelaDoPlayer {
 public:
  // Read by the state at the moment of the question: a test that writes `cheia` or `mini` directly
  // changes the state's answers without sending any event.
  bool telaCheia() const override { return cheia; }
  bool miniPlayer() const override { return mini; }
  core::Task<void> definirTitulo(std::string t) override {
    titulos.push_back(std::move(t));
    // The task is already complete when returned, so a caller that awaits it has no window delay
    // to wait for.
    return core::Task<void>::fromValue();
  }
  core::Task<void> definirTelaCheia(bool c) override {
    // Only a real change enters the diary. Asking for full screen twice leaves one "telaCheia", so
    // comparing the whole diary also shows that no needless switch was made.
    if (c != cheia) diario.push_back(c ? "telaCheia" : "sairDaTelaCheia");
    cheia = c;
    return core::Task<void>::fromValue();
  }
  core::Task<void> alternarTelaCheia() override { return definirTelaCheia(!cheia); }
  core::Task<void> abrirMiniPlayer() override {
    // A refused request leaves no entry and reports no error. The state must therefore leave full
    // screen before asking, or `mini` stays false.
    if (!mini && !cheia) {
      mini = true;
      diario.push_back("mini");
    }
    return core::Task<void>::fromValue();
  }
  core::Task<void> sairDoMiniPlayer() override {
    if (mini) diario.push_back("sairDoMini");
    mini = false;
    return core::Task<void>::fromValue();
  }
  // Tests also write these flags by hand to set a starting situation. That bypasses the diary,
  // which then holds just the changes requested through the methods.
  bool cheia = false, mini = false;
  std::vector<std::string> titulos, diario;
};

namespace tecla {
// X11 key symbols. Printable ones equal their character code, so 0x66 is a lowercase f, while the
// keypad's 5 is a symbol separate from the digit 5 of the main row.
constexpr std::uint32_t kPageUp = 0xff55, kPageDown = 0xff56, kUp = 0xff52, kDown = 0xff54, kLeft = 0xff51,
                        kRight = 0xff53, kEnter = 0xff0d, kEscape = 0xff1b, kBackspace = 0xff08, kF11 = 0xffc8,
                        kKp5 = 0xffb5, kF = 0x66, kM = 0x6d, kL = 0x6c, kX = 0x78;
// Valid for 0 to 9: `digito(7)` gives 0x37, the character '7'.
constexpr std::uint32_t digito(int d) { return 0x30 + d; }
}  // namespace tecla

// Each test opens a view state with `abrir`, sends it keys, pointer events or player levels, and
// moves the fake clock to fire its timers. Effects are read back from the state itself, from
// `janela` and from the recorders that the callbacks fill. Work that the state posts takes effect
// in `runPosted`, so checks on the window or the stored preferences come after it.
class EstadoDaTelaAoVivoCheiaTest : public library::test::ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    preferencias = shell::PreferenciasDesktop::carregar(*prefs);
    provedor = library::ContentProgressProvider::create(store, &clock);
    provedor->updateUser("acc");
    // The provider is loaded for the account before any view opens, because opening a view records
    // its channel among the recent ones.
    wait(provedor->initialize("acc"));
    // Numbers 1..9, 12 and 7 again on a later row; one channel without a number.
    std::string json = "[";
    // Position i becomes the channel with id 100 + i. Number 12 is thus index 9, id 109, and
    // number 7 belongs to both id 106 and id 111. Many expected ids below depend on this table.
    const char* numeros[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "12", "", "7"};
    for (int i = 0; i < 12; ++i) {
      if (i) json += ",";
      json += R"({"stream_id":)" + std::to_string(100 + i) + R"(,"name":"Canal )" + std::to_string(i) +
              R"(","category_name":"Cat")" + (numeros[i][0] ? std::string(R"(,"num":)") + numeros[i] : "") + "}";
    }
    json += "]";
    linhas = catalogue::decodeCatalogPayload(json, "canais").rows;
  }
  void TearDown() override {
    // The state goes first, while the provider and the recorders its callbacks write to still
    // exist. The minute on the clock then lets timers that are still due run before the provider
    // and the base fixture are taken down.
    estado.reset();
    clock.advance(1min);
    provedor.reset();
    ProgressTest::TearDown();
  }
  // The items refer to rows of `linhas`, so `n` may not exceed the 12 decoded ones.
  std::vector<ContentItem> canais(std::size_t n = 12) const {
    std::vector<ContentItem> v;
    for (std::size_t i = 0; i < n; ++i) v.emplace_back(catalogue::TipoDeItem::canal, linhas, i);
    return v;
  }
  // Starts a fresh view, but keeps what the recorders and `janela` hold from an earlier one in the
  // same test. Tests that open twice clear or allow for those leftovers.
  void abrir(int indice = 0, std::size_t quantos = 12) {
    estado.reset();  // a view closes before the next opens
    DependenciasDaTelaAoVivoCheia d;
    d.relogio = &clock;
    d.janela = &janela;
    d.preferencias = preferencias;
    d.progresso = provedor;
    d.registrarTempo = [this](const std::string& c, std::int64_t s) { periodos.push_back({c, s}); };
    // A balance, not a count of calls: 1 while the view is open and 0 after it closes show that
    // each lock was matched by one release.
    d.manterTelaAcesa = [this] { ++travas; };
    d.liberarTelaAcesa = [this] { --travas; };
    d.ehFavorito = [this](const ContentItem& c) { return favoritos.count(std::string(c.id())) > 0; };
    d.alternarFavorito = [this](const ContentItem& c) {
      auto id = std::string(c.id());
      // `erase` returns 0 when the id was absent, so this one line both removes and adds.
      if (!favoritos.erase(id)) favoritos.insert(id);
    };
    // The menu is kept, not shown, so tests can inspect its entries and call their actions. The
    // position is dropped.
    d.abrirMenu = [this](std::vector<ui_kit::ItemDeMenuDesktop> itens, ui_kit::Ponto) { menu = std::move(itens); };
    d.fechar = [this](const ContentItem& c) { fechadoCom.push_back(std::string(c.id())); };
    d.reconstruir = [this] { ++reconstrucoes; };
    d.focar = [this] { ++focos; };
    d.limparFiltro = [this] { ++filtrosLimpos; };
    d.rolarParaOAtual = [this] { ++rolagens; };
    // A fixed language keeps the compared messages and menu labels independent of the machine's
    // locale.
    d.textos = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
    estado = std::make_unique<EstadoDaTelaAoVivoCheia>(canais(quantos), indice, std::move(d));
    // Start, first frame, then posted work: tests begin with all three done, so full screen and
    // the title are already in place when `abrir` returns.
    estado->iniciar();
    estado->aposOPrimeiroQuadro();
    runPosted();
  }
  // A full press and release. Without the release the next press of the same key counts as a held
  // repeat, which most keys ignore. The result tells whether the view took the key; `campo` marks
  // it as typed inside the filter field.
  bool tecla(std::uint32_t k, unsigned mods = 0, bool campo = false) {
    const bool r = estado->tratarTecla(k, mods, campo);
    estado->soltarTecla(k);
    return r;
  }
  // No message reads as empty text, so tests can check that a message has gone without testing for
  // null.
  std::string mensagem() const { return estado->mensagem.value() ? estado->mensagem.value()->texto : ""; }
  std::string icone() const { return estado->mensagem.value() ? estado->mensagem.value()->icone : ""; }
  std::string canalNoAr() const { return std::string(estado->canalAtual().id()); }

  JanelaDeTeste janela;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias;
  std::shared_ptr<library::ContentProgressProvider> provedor;
  catalogue::RowsPtr linhas;
  // The recorders below are declared later and so would be destroyed earlier than this member. The
  // explicit reset in `TearDown` ends the state while they are alive.
  std::unique_ptr<EstadoDaTelaAoVivoCheia> estado;
  std::vector<std::pair<std::string, std::int64_t>> periodos;
  std::set<std::string> favoritos;
  std::vector<ui_kit::ItemDeMenuDesktop> menu;
  std::vector<std::string> fechadoCom;
  int travas = 0, reconstrucoes = 0, focos = 0, filtrosLimpos = 0, rolagens = 0;
};

TEST_F(EstadoDaTelaAoVivoCheiaTest, StartTakesThePreferencesTheLockTheTitleAndFullScreen) {
  wait(preferencias->definirVolume(0.4));
  wait(preferencias->definirMudo(true));
  abrir(40);  // clamped to the last channel
  EXPECT_EQ(estado->indiceAtual(), 11u);
  EXPECT_DOUBLE_EQ(estado->volume.value(), 0.4);
  EXPECT_TRUE(estado->mudo());
  // Muting silences the played volume and leaves the chosen 0.4 intact for when the sound returns.
  EXPECT_DOUBLE_EQ(estado->volumeTocado(), 0.0);
  EXPECT_EQ(travas, 1);
  EXPECT_EQ(janela.titulos, (std::vector<std::string>{"Canal 11 · Narvo Player"}));
  EXPECT_TRUE(janela.cheia);
  EXPECT_TRUE(estado->telaCheiaPropria());
  ASSERT_FALSE(provedor->recentChannels().empty());
  // Id 111 is 100 + 11: the channel recorded as recent is the clamped one, not the requested index
  // 40.
  EXPECT_EQ(provedor->recentChannels().front().id, "111");

  clock.advance(15s);
  estado->liberar();
  runPosted();
  EXPECT_EQ(travas, 0);
  EXPECT_EQ(janela.titulos.back(), "Narvo Player");
  EXPECT_FALSE(janela.cheia) << "the view's own full screen is left";
  // A period is reported under the channel's category, with its length in whole seconds, when the
  // view is released.
  EXPECT_EQ(periodos, (std::vector<std::pair<std::string, std::int64_t>>{{"Cat", 15}}));
}

TEST_F(EstadoDaTelaAoVivoCheiaTest, AWindowAlreadyFullScreenStaysSoAndTheMiniPlayerIsLeftOnClosing) {
  janela.cheia = true;
  abrir();
  // The view did not switch the window itself, so it does not own the full screen and must not
  // undo it on closing.
  EXPECT_FALSE(estado->telaCheiaPropria());
  estado->liberar();
  runPosted();
  EXPECT_TRUE(janela.cheia);
  EXPECT_TRUE(janela.diario.empty());

  janela.cheia = false;
  abrir();
  ASSERT_TRUE(janela.cheia);
  estado->abrirMiniPlayer();  // leaves full screen first
  runPosted();
  EXPECT_TRUE(janela.mini);
  EXPECT_FALSE(estado->telaCheiaPropria());
  EXPECT_FALSE(estado->barrasVisiveis());
  EXPECT_TRUE(estado->controlesMostrados());
  estado->liberar();
  runPosted();
  EXPECT_FALSE(janela.mini);
  EXPECT_FALSE(janela.cheia);
  // One entry each, in this order: full screen is left before the mini-player opens, and closing
  // leaves the mini-player without a second exit from full screen.
  EXPECT_EQ(janela.diario, (std::vector<std::string>{"telaCheia", "sairDaTelaCheia", "mini", "sairDoMini"}));
}

// Page Down steps to the previous channel, so five presses from index 6 reach index 1.
TEST_F(EstadoDaTelaAoVivoCheiaTest, QuickZapsMoveThePendingChannelAndTuneOnce) {
  abrir(6);
  estado->aoNivelDoPlayer(kNivelPronto);
  clock.advance(10s);  // the first period lasts long enough to be reported
  const auto titulos = janela.titulos.size();
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(tecla(tecla::kPageDown));
    // Each step restarts the wait. 300 ms is too short to tune, while the 80 ms added after the
    // loop bring the quiet time to 380 ms, which is enough.
    clock.advance(300ms);
    EXPECT_EQ(estado->indiceAtual(), 6u) << "nothing tuned while the steps keep coming";
  }
  EXPECT_EQ(estado->indicePendente(), std::optional<std::size_t>(1));
  EXPECT_EQ(std::string(estado->canalMostrado().id()), "101");
  clock.advance(80ms);
  EXPECT_EQ(estado->indiceAtual(), 1u);
  EXPECT_FALSE(estado->indicePendente());
  EXPECT_EQ(estado->nivelDoPlayer(), kNivelOcioso) << "the controls stay until the new channel is ready";
  EXPECT_EQ(janela.titulos.size(), titulos + 1);
  EXPECT_EQ(janela.titulos.back(), "Canal 1 · Narvo Player");
  EXPECT_EQ(periodos.size(), 1u) << "one period closed: the watch period changed once";
  EXPECT_EQ(TrackerAccess::watchedChannel(estado->rastreador()), std::optional<ContentItem>(canais()[1]));

  // Wrapping both ways, arrows and Page Up alike.
  estado->sintonizar(11);
  // Up is the next channel, so from the last index, 11, it wraps to 0. Down then wraps back to 11.
  tecla(tecla::kUp);
  clock.advance(400ms);
  EXPECT_EQ(estado->indiceAtual(), 0u);
  tecla(tecla::kDown);
  clock.advance(400ms);
  EXPECT_EQ(estado->indiceAtual(), 11u);
  // Held keys repeat the zap.
  EXPECT_TRUE(estado->tratarTecla(tecla::kPageUp, 0));
  // No release in between, yet it counts as a second step: 11 to 0, then 0 to 1.
  EXPECT_TRUE(estado->tratarTecla(tecla::kPageUp, 0));
  estado->soltarTecla(tecla::kPageUp);
  clock.advance(400ms);
  EXPECT_EQ(estado->indiceAtual(), 1u);
}

TEST_F(EstadoDaTelaAoVivoCheiaTest, OneChannelZapsNowhereAndItsNumberOpensNoNewPeriod) {
  abrir(0, 1);
  tecla(tecla::kPageUp);
  clock.advance(1s);
  EXPECT_FALSE(estado->indicePendente());
  // Number 1 is the channel already on air. The entry is confirmed and cleared, but the channel is
  // not tuned again.
  tecla(tecla::digito(1));
  clock.advance(1600ms);
  EXPECT_EQ(estado->indiceAtual(), 0u);
  EXPECT_TRUE(estado->numeroDigitado().empty());
  clock.advance(20s);
  estado->liberar();
  EXPECT_EQ(periodos.size(), 1u) << "the one period since the first frame";
}

TEST_F(EstadoDaTelaAoVivoCheiaTest, TypedNumbersTuneOnAnExactMatchAfterTheWait) {
  abrir();
  tecla(tecla::digito(1));
  tecla(tecla::digito(2));
  EXPECT_EQ(estado->numeroDigitado(), "12");
  EXPECT_TRUE(estado->numeroExiste());
  // The wait is 1600 ms from the last digit. It also keeps "1", itself a valid number, from tuning
  // before the "2" arrives.
  clock.advance(1599ms);
  EXPECT_EQ(estado->indiceAtual(), 0u);
  clock.advance(1ms);
  EXPECT_EQ(canalNoAr(), "109");
  EXPECT_TRUE(estado->numeroDigitado().empty());

  // A fifth digit starts a new entry; the keypad counts.
  for (int d : {1, 2, 3, 4}) tecla(tecla::digito(d));
  EXPECT_EQ(estado->numeroDigitado(), "1234");
  EXPECT_FALSE(estado->numeroExiste());
  // Entries hold at most four digits, so this gives "5" and not "12345". Number 5 is index 4, id
  // 104.
  tecla(tecla::kKp5);
  EXPECT_EQ(estado->numeroDigitado(), "5");
  EXPECT_TRUE(tecla(tecla::kEnter));  // at once
  EXPECT_EQ(canalNoAr(), "104");

  // "07" is not channel 7: the not-found message, nothing changes.
  tecla(tecla::digito(0));
  tecla(tecla::digito(7));
  // Typed text is compared as text: the leading zero makes "07" differ from "7" although the
  // values are equal.
  clock.advance(1600ms);
  EXPECT_EQ(canalNoAr(), "104");
  EXPECT_EQ(mensagem(), "Channel 07");
  EXPECT_EQ(icone(), "search_off");
  clock.advance(1400ms);
  EXPECT_EQ(mensagem(), "") << "the message goes after 1.4 s";

  // 7: the first channel with that number.
  tecla(tecla::digito(7));
  clock.advance(1600ms);
  // Indexes 6 and 11 both carry number 7; the lower index wins, hence id 106 and not 111.
  EXPECT_EQ(canalNoAr(), "106");

  // Backspace removes a digit and the timer keeps running; emptied, nothing is confirmed.
  tecla(tecla::digito(3));
  clock.advance(1s);
  tecla(tecla::digito(1));
  EXPECT_TRUE(tecla(tecla::kBackspace));
  EXPECT_EQ(estado->numeroDigitado(), "3");
  clock.advance(1600ms);
  EXPECT_EQ(canalNoAr(), "102");
  tecla(tecla::digito(8));
  tecla(tecla::kBackspace);
  // Longer than the 1600 ms wait, so a confirmation left over from the removed 8 would have shown
  // by now.
  clock.advance(2s);
  EXPECT_EQ(canalNoAr(), "102");
  // A false result leaves the key for whoever handles it next.
  EXPECT_FALSE(tecla(tecla::kBackspace)) << "without digits Backspace is not the view's";
  EXPECT_FALSE(tecla(tecla::kEnter));

  // Ctrl with a digit is left to the window.
  EXPECT_FALSE(tecla(tecla::digito(3), shell::kCtrl));
  EXPECT_TRUE(estado->numeroDigitado().empty());
}

TEST_F(EstadoDaTelaAoVivoCheiaTest, ControlsHideAfterThreeSecondsOnlyWhenPlayingWithThePointerAwayAndThePanelClosed) {
  abrir();
  clock.advance(5s);
  EXPECT_TRUE(estado->controlesMostrados()) << "not playing yet (level 1)";
  estado->aoNivelDoPlayer(kNivelCarregando);
  clock.advance(5s);
  EXPECT_TRUE(estado->controlesMostrados());
  estado->aoNivelDoPlayer(kNivelPronto);
  // Counted from the moment the player became ready: ten seconds had already passed since opening,
  // yet the full three seconds still apply.
  clock.advance(2999ms);
  EXPECT_TRUE(estado->controlesMostrados());
  clock.advance(1ms);
  EXPECT_FALSE(estado->controlesMostrados());
  EXPECT_FALSE(estado->cursorVisivel());

  // A movement shows them (the last activity is more than 90 ms old).
  estado->aoMoverPonteiro();
  EXPECT_TRUE(estado->controlesMostrados());
  estado->definirPonteiroSobreControles(true);
  clock.advance(10s);
  EXPECT_TRUE(estado->controlesMostrados()) << "the pointer is over the controls";
  estado->definirPonteiroSobreControles(false);
  clock.advance(3s);
  EXPECT_FALSE(estado->controlesMostrados());

  tecla(tecla::kL);
  EXPECT_TRUE(estado->listaAberta());
  // Opening the panel asks once to scroll to the current channel. Closing it asks once each for
  // the focus and for the filter to be cleared.
  EXPECT_EQ(rolagens, 1);
  clock.advance(10s);
  EXPECT_TRUE(estado->controlesMostrados()) << "the panel is open";
  tecla(tecla::kL);
  EXPECT_EQ(focos, 1);
  EXPECT_EQ(filtrosLimpos, 1);
  clock.advance(3s);
  EXPECT_FALSE(estado->controlesMostrados());
  // A click shows them; a tune drops the level, so they stay.
  estado->aoClicarNoVideo();
  EXPECT_TRUE(estado->controlesMostrados());
  // Tuning puts the player back to idle, so the hide rule no longer holds until the new channel
  // reports ready.
  estado->sintonizar(3);
  clock.advance(10s);
  EXPECT_TRUE(estado->controlesMostrados());
  // The mini-player always counts as shown.
  estado->aoNivelDoPlayer(kNivelPronto);
  clock.advance(3s);
  // The controls were hidden just before, so the answer below comes from the window being in the
  // mini-player and not from recent activity.
  janela.cheia = false;
  janela.mini = true;
  EXPECT_TRUE(estado->controlesMostrados());
  EXPECT_FALSE(estado->barrasVisiveis());
}

TEST_F(EstadoDaTelaAoVivoCheiaTest, WheelAndArrowsStepTheVolumeAndUnmute) {
  wait(preferencias->definirVolume(0.6));
  abrir();
  estado->aoRolar(1);  // wheel down
  EXPECT_DOUBLE_EQ(estado->volume.value(), 0.55);
  EXPECT_EQ(mensagem(), "55%");
  EXPECT_EQ(icone(), "volume_up");
  // The direction alone counts: -2 is one step like -1, so the two calls go from 0.55 to 0.60 to
  // 0.65.
  estado->aoRolar(-2);
  estado->aoRolar(-1);
  EXPECT_DOUBLE_EQ(estado->volume.value(), 0.65);
  runPosted();
  EXPECT_DOUBLE_EQ(preferencias->volume(), 0.65);

  // Over the open panel the wheel scrolls the panel only.
  tecla(tecla::kL);
  estado->definirPonteiroSobreControles(true);
  estado->aoRolar(1);
  EXPECT_DOUBLE_EQ(estado->volume.value(), 0.65);
  estado->definirPonteiroSobreControles(false);
  estado->aoRolar(1);
  EXPECT_DOUBLE_EQ(estado->volume.value(), 0.6) << "elsewhere it still changes the volume";
  tecla(tecla::kL);

  // Twenty steps down land on 0 exactly.
  for (int i = 0; i < 20; ++i) tecla(tecla::kLeft);
  EXPECT_DOUBLE_EQ(estado->volume.value(), 0.0);
  EXPECT_EQ(mensagem(), "0%");
  EXPECT_EQ(icone(), "volume_off");
  EXPECT_TRUE(tecla(tecla::kRight));
  EXPECT_EQ(mensagem(), "5%");

  // Mute keeps the volume; a volume above 0 unmutes.
  tecla(tecla::kM);
  EXPECT_TRUE(estado->mudo());
  EXPECT_EQ(mensagem(), "Muted");
  EXPECT_DOUBLE_EQ(estado->volume.value(), 0.05);
  EXPECT_DOUBLE_EQ(estado->volumeTocado(), 0.0);
  runPosted();
  EXPECT_TRUE(preferencias->mudo());
  // The second argument turns the message off, which is how the slider calls it.
  estado->definirVolume(0.0, false);
  EXPECT_TRUE(estado->mudo()) << "0 does not unmute";
  estado->definirVolume(0.3, false);
  EXPECT_FALSE(estado->mudo());
  // The clock has not moved since the mute, so that earlier message is still up and would have
  // been replaced by a new one.
  EXPECT_EQ(mensagem(), "Muted") << "the slider sets no message";
  tecla(tecla::kM);
  tecla(tecla::kM);
  EXPECT_EQ(mensagem(), "Sound on");
  runPosted();
  EXPECT_FALSE(preferencias->mudo());
  EXPECT_DOUBLE_EQ(preferencias->volume(), 0.3);
  // Arrows repeat while held; any other held key is swallowed without acting.
  EXPECT_TRUE(estado->tratarTecla(tecla::kRight, 0));
  // Two presses without a release make two steps: 0.3 to 0.4.
  EXPECT_TRUE(estado->tratarTecla(tecla::kRight, 0));
  estado->soltarTecla(tecla::kRight);
  EXPECT_DOUBLE_EQ(estado->volume.value(), 0.4);
  EXPECT_TRUE(estado->tratarTecla(tecla::kM, 0));
  // Taken but without effect; if the repeat acted, it would undo the mute of the first press.
  EXPECT_TRUE(estado->tratarTecla(tecla::kM, 0));
  estado->soltarTecla(tecla::kM);
  EXPECT_TRUE(estado->mudo()) << "one mute for the held key";
  EXPECT_FALSE(tecla(tecla::kX));
}

TEST_F(EstadoDaTelaAoVivoCheiaTest, EscapeClosesThePanelThenClearsTheDigitsThenLeaves) {
  abrir(2);
  tecla(tecla::digito(4));
  tecla(tecla::kL);
  ASSERT_TRUE(estado->listaAberta());
  EXPECT_TRUE(tecla(tecla::kEscape));
  EXPECT_FALSE(estado->listaAberta());
  // One Escape undoes one layer, so the digit typed before the panel opened survives the first
  // press.
  EXPECT_EQ(estado->numeroDigitado(), "4");
  EXPECT_TRUE(tecla(tecla::kEscape));
  EXPECT_TRUE(estado->numeroDigitado().empty());
  // Past the 1600 ms wait: a surviving "4" would have tuned id 103 by now.
  clock.advance(2s);
  EXPECT_EQ(canalNoAr(), "102") << "the cleared entry tunes nothing";
  EXPECT_TRUE(fechadoCom.empty());
  EXPECT_TRUE(tecla(tecla::kEscape));
  EXPECT_EQ(fechadoCom, (std::vector<std::string>{"102"}));
  estado->sair();
  // Still taken by the view, though the close callback is not called a second time.
  EXPECT_TRUE(tecla(tecla::kLeft, shell::kAlt));  // the navigator's back request
  EXPECT_EQ(fechadoCom.size(), 1u) << "closes once";

  // In the mini-player Escape only leaves it.
  fechadoCom.clear();
  abrir(3);
  estado->abrirMiniPlayer();
  runPosted();
  ASSERT_TRUE(janela.mini);
  EXPECT_TRUE(tecla(tecla::kEscape));
  runPosted();
  EXPECT_FALSE(janela.mini);
  EXPECT_TRUE(fechadoCom.empty());
}

TEST_F(EstadoDaTelaAoVivoCheiaTest, KeysInsideTheFilterFieldOnlyZap) {
  abrir(5);
  tecla(tecla::kL);
  // Page Up types nothing, so it may zap from inside the field: 5 to 6. Digits, arrows and Escape
  // return false and remain the field's own.
  EXPECT_TRUE(tecla(tecla::kPageUp, 0, true));
  EXPECT_EQ(estado->indicePendente(), std::optional<std::size_t>(6));
  EXPECT_FALSE(tecla(tecla::digito(1), 0, true));
  EXPECT_FALSE(tecla(tecla::kUp, 0, true));
  EXPECT_FALSE(tecla(tecla::kEscape, 0, true)) << "the field's own Escape closes the panel";
  EXPECT_TRUE(estado->numeroDigitado().empty());
  EXPECT_TRUE(estado->listaAberta());
}

TEST_F(EstadoDaTelaAoVivoCheiaTest, FullScreenKeysClicksAndTheMenu) {
  abrir();
  ASSERT_TRUE(janela.cheia);
  tecla(tecla::kF);
  runPosted();
  EXPECT_FALSE(janela.cheia);
  EXPECT_FALSE(estado->telaCheiaPropria());
  tecla(tecla::kF11);
  runPosted();
  EXPECT_TRUE(janela.cheia);
  // Full screen entered by key while the view is open belongs to the view again, as it does when
  // `abrir` enters it.
  EXPECT_TRUE(estado->telaCheiaPropria());
  estado->aoDuploCliqueNoVideo();
  runPosted();
  EXPECT_FALSE(janela.cheia);
  // A click on the video closes an open panel.
  tecla(tecla::kL);
  estado->aoClicarNoVideo();
  EXPECT_FALSE(estado->listaAberta());

  estado->abrirMenu({10, 20});
  // Dividers count as entries. The positions used below are 0 for favourites, 2 for the next
  // channel, 6 for mute and 9 for back.
  ASSERT_EQ(menu.size(), 10u);
  std::vector<std::string> rotulos, atalhos, icones;
  for (const auto& i : menu) {
    rotulos.push_back(i.divisor ? "-" : i.rotulo);
    atalhos.push_back(i.dicaDeAtalho);
    icones.push_back(i.icone);
  }
  EXPECT_EQ(rotulos, (std::vector<std::string>{"Add to Favorites", "-", "Next", "Previous", "Channels", "-", "Mute",
                                               "Fullscreen", "-", "Back"}));
  EXPECT_EQ(atalhos, (std::vector<std::string>{"", "", "PgUp", "PgDn", "L", "", "M", "F", "", "Esc"}));
  EXPECT_EQ(icones[0], "star_border");
  menu[0].acao();
  EXPECT_TRUE(favoritos.count("100"));
  // Labels and icons are fixed when the menu is built, so it has to be opened again to reflect the
  // new favourite.
  estado->abrirMenu({10, 20});
  EXPECT_EQ(menu[0].rotulo, "Remove from Favorites");
  EXPECT_EQ(menu[0].icone, "star");
  menu[2].acao();
  // The menu's step goes through the same delayed zap as the keys: index 1 is pending, not yet
  // tuned.
  EXPECT_EQ(estado->indicePendente(), std::optional<std::size_t>(1));
  menu[6].acao();
  EXPECT_TRUE(estado->mudo());
  estado->abrirMenu({10, 20});
  EXPECT_EQ(menu[6].rotulo, "Unmute");
  EXPECT_EQ(menu[6].icone, "volume_up");
  menu[9].acao();
  EXPECT_EQ(fechadoCom.size(), 1u);
}

TEST_F(EstadoDaTelaAoVivoCheiaTest, ThePulseRedrawsOnlyWhileTheControlsShowAndTimersDieWithTheView) {
  abrir();
  estado->aoNivelDoPlayer(kNivelPronto);
  int antes = reconstrucoes;
  clock.advance(2s);
  EXPECT_EQ(reconstrucoes, antes);
  clock.advance(1s);  // hidden at 3 s
  // Taken again because hiding the controls may itself cause a redraw. The 40 s that follow are
  // twice the span in which a pulse is seen below.
  antes = reconstrucoes;
  clock.advance(40s);
  EXPECT_EQ(reconstrucoes, antes) << "hidden: no pulse redraws";
  estado->definirPonteiroSobreControles(true);  // so they stay shown
  estado->mostrarControles();
  antes = reconstrucoes;
  clock.advance(20s);
  EXPECT_EQ(reconstrucoes, antes + 1) << "one pulse in 20 s";

  // Leaves two timers running, the number entry and the zap. Both would fire well within the
  // minute below, and firing would clear the digits and the pending index.
  tecla(tecla::digito(5));
  tecla(tecla::kPageUp);
  estado->liberar();
  const int depois = reconstrucoes;
  clock.advance(1min);
  EXPECT_EQ(reconstrucoes, depois);
  EXPECT_TRUE(estado->numeroDigitado() == "5" && estado->indicePendente()) << "nothing fired after dispose";
  // A released state takes no more keys, so a late event cannot start a new zap.
  EXPECT_FALSE(estado->tratarTecla(tecla::kPageUp, 0));
}

TEST_F(EstadoDaTelaAoVivoCheiaTest, ThePanelFilterMatchesEveryTokenOfTheName) {
  auto lista = canais();
  EXPECT_EQ(canaisDoFiltro(lista, "").size(), 12u);
  EXPECT_EQ(canaisDoFiltro(lista, "   ").size(), 12u);
  // Results are indexes into the list given, in its order. Each token matches anywhere in the
  // name, so "1" also finds 10 and 11.
  EXPECT_EQ(canaisDoFiltro(lista, "canal 1"), (std::vector<std::size_t>{1, 10, 11}));
  // Letter case and the number of spaces between tokens make no difference.
  EXPECT_EQ(canaisDoFiltro(lista, "CANAL  11"), (std::vector<std::size_t>{11}));
  EXPECT_TRUE(canaisDoFiltro(lista, "esporte").empty());
}

TEST(PainelDoAoVivoTest, OffsetAndPercentageRules) {
  EXPECT_DOUBLE_EQ(deslocamentoDoPainel(0, 5000), 0);
  // The first rows need no scrolling, and the offset is then capped at the maximum: index 1000
  // stops at 5000. A negative maximum, as when the content is shorter than the view, gives 0.
  EXPECT_DOUBLE_EQ(deslocamentoDoPainel(2, 5000), 0);
  EXPECT_DOUBLE_EQ(deslocamentoDoPainel(10, 5000), 500);
  EXPECT_DOUBLE_EQ(deslocamentoDoPainel(1000, 5000), 5000);
  EXPECT_DOUBLE_EQ(deslocamentoDoPainel(10, -3), 0);
  EXPECT_EQ(porcentagemDoVolume(0.555), "56%");
  // 12.5 rounds up to 13; rounding halves to the even number would give 12.
  EXPECT_EQ(porcentagemDoVolume(0.125), "13%");
  EXPECT_EQ(porcentagemDoVolume(1.0), "100%");
  EXPECT_EQ(porcentagemDoVolume(0.0), "0%");
}

}  // namespace
}  // namespace narvo::browse
