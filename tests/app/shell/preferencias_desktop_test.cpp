/*
 * Checks how the desktop and playback preferences are loaded from a JSON store, corrected, written
 * back and announced to listeners. Each test fills or leaves empty a store in a temporary
 * directory, loads a preferences object over it, calls setters, then compares three places: the
 * object in memory, the open store, and a second store opened from the same file. Zoom and the
 * compact grid also live in process-wide values, which the load and the setters update.
 */
#include "app/shell/preferencias_desktop.hpp"

#include <gtest/gtest.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/shell/preferencias_de_reproducao.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/temp_home.hpp"

using namespace narvo;
using namespace narvo::shell;

namespace {

class PreferenciasDesktopTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    store_ = wait(core::AppPreferences::open(dir_.path() / "preferences.json"));
  }
  // The zoom and the grid flag outlive the fixture, so they go back to 1.0 and false; otherwise a
  // later test in this process would start with this one's values.
  void TearDown() override {
    core::setGlobalUiZoom(1.0);
    core::setCompactGridFlag(false);
    AsyncTest::TearDown();
  }
  std::shared_ptr<PreferenciasDesktop> carregar() { return wait(carregarPreferenciasDesktop(store_.get())); }
  // What a fresh start would read from disk.
  std::shared_ptr<core::AppPreferences> releitura() { return wait(core::AppPreferences::open(store_->file())); }
  // The listener captures the fixture, so p must not notify after the fixture is gone.
  void contarNotificacoes(PreferenciasDesktop& p) {
    p.addListener([this] { ++notificacoes_; });
  }

  narvo::test::TempDir dir_;
  std::shared_ptr<core::AppPreferences> store_;
  int notificacoes_ = 0;
};

TEST_F(PreferenciasDesktopTest, EmptyStoreGivesTheDefaults) {
  auto p = carregar();
  EXPECT_EQ(p->zoom(), 1.0);
  EXPECT_TRUE(p->lateralAberta());
  EXPECT_EQ(p->volume(), 1.0);
  EXPECT_FALSE(p->mudo());
  EXPECT_TRUE(p->decodificacaoPorHardware());
  EXPECT_EQ(p->puloCurto(), 10);
  EXPECT_EQ(p->puloLongo(), 60);
  EXPECT_FALSE(p->pastaDeDownloads());
  EXPECT_EQ(p->downloadsSimultaneos(), 2);
  EXPECT_TRUE(p->confirmarSaida());
  EXPECT_EQ(p->velocidade(), 1.0);
  EXPECT_FALSE(p->gradeCompacta());
  EXPECT_FALSE(p->cliqueReproduz());
  EXPECT_FALSE(p->iniciarComSistema());
  EXPECT_FALSE(p->saidaDeAudio());
}

// Out-of-range values are corrected rather than replaced by defaults: a short jump of 1 becomes 5,
// a long jump of 1000 becomes 600, and 9 downloads become 4.
TEST_F(PreferenciasDesktopTest, StoredValuesAreSnappedAndClampedInMemoryOnly) {
  store_->setDouble("desktop.zoom", 1.3);
  store_->setDouble("desktop.volume", 1.7);
  store_->setInt("desktop.pulo_curto", 1);
  store_->setInt("desktop.pulo_longo", 1000);
  store_->setInt("desktop.downloads_simultaneos", 9);
  store_->setString("desktop.pasta_downloads", "/media/filmes");
  store_->setDouble("desktop.velocidade", 1.5);
  store_->setBool("desktop.grade_compacta", true);
  store_->setString("desktop.saida_de_audio", "pulse/alsa_output.usb");
  auto p = carregar();
  EXPECT_EQ(p->zoom(), 1.25);
  EXPECT_EQ(p->volume(), 1.0);
  EXPECT_EQ(p->puloCurto(), 5);
  EXPECT_EQ(p->puloLongo(), 600);
  EXPECT_EQ(p->downloadsSimultaneos(), 4);
  EXPECT_EQ(p->pastaDeDownloads(), "/media/filmes");
  EXPECT_EQ(p->velocidade(), 1.5);
  EXPECT_EQ(p->saidaDeAudio(), "pulse/alsa_output.usb");
  EXPECT_EQ(store_->getDouble("desktop.zoom"), 1.3) << "the store keeps the raw value until it is set";
  EXPECT_EQ(store_->getInt("desktop.downloads_simultaneos"), 9);
  // The load publishes the zoom and the compact grid.
  EXPECT_EQ(core::globalUiZoom(), 1.25);
  EXPECT_TRUE(core::compactGridFlag());
}

// 1.625 lies midway between 1.5 and 1.75 and takes the lower. Requests beyond either end take the
// end step: 3.0 gives 2.0 and 0.5 gives 0.8.
TEST_F(PreferenciasDesktopTest, ZoomSnapsToTheNearestStepAndTiesGoDown) {
  struct Caso {
    double pedido, passo;
  } casos[] = {{1.3, 1.25}, {1.625, 1.5}, {3.0, 2.0}, {0.5, 0.8}, {0.85, 0.8}, {1.05, 1.0}, {1.8, 1.75}, {1.0, 1.0}};
  for (auto c : casos) EXPECT_EQ(ajustarAoPassoDeZoom(c.pedido), c.passo) << c.pedido;
}

TEST_F(PreferenciasDesktopTest, ZoomStepsWriteThenNotifyAndReachTheScaledBinding) {
  // The binding receives a provider, not a number, so the zoom set later reaches it without
  // another call here.
  auto& binding = core::ensureScaledBinding(core::globalUiZoomProvider());
  store_->setDouble("desktop.zoom", 1.3);
  auto p = carregar();
  bool gravadoAntesDeNotificar = false;
  p->addListener([&] {
    ++notificacoes_;
    // The file held 1.3 before, so finding 1.5 during the callback shows that the write reached
    // the disk before the listeners ran.
    gravadoAntesDeNotificar = narvo::test::readFile(store_->file()).find("1.5") != std::string::npos;
  });

  // The step starts from the snapped 1.25, not from the stored 1.3, and goes to 1.5.
  wait(p->aumentarZoom());
  EXPECT_EQ(p->zoom(), 1.5);
  EXPECT_EQ(notificacoes_, 1);
  EXPECT_TRUE(gravadoAntesDeNotificar);
  EXPECT_EQ(core::globalUiZoom(), 1.5);
  // The effective ratio is the device ratio times the zoom: 2.0 x 1.5 = 3.0.
  EXPECT_DOUBLE_EQ(binding.computeViewConfiguration(1000, 800, 2.0).effectiveRatio, 3.0);

  wait(p->definirZoom(2.0));
  ASSERT_EQ(notificacoes_, 2);
  wait(p->aumentarZoom());
  EXPECT_EQ(p->zoom(), 2.0);
  EXPECT_EQ(notificacoes_, 2) << "at the last step nothing happens";
  wait(p->definirZoom(1.9));  // snaps to 2.0: no change
  EXPECT_EQ(notificacoes_, 2);

  // Moving to 0.8 is the third notification; stepping down from the lowest step adds none.
  wait(p->definirZoom(0.8));
  wait(p->diminuirZoom());
  EXPECT_EQ(p->zoom(), 0.8);
  EXPECT_EQ(notificacoes_, 3);
  wait(p->zoomPadrao());
  EXPECT_EQ(releitura()->getDouble("desktop.zoom"), 1.0);
}

TEST_F(PreferenciasDesktopTest, ComparingSettersActOnlyOnAChange) {
  auto p = carregar();
  contarNotificacoes(*p);
  wait(p->definirVolume(0.5));
  // The value is clamped before it is compared and stored: 1.7 becomes 1.0, which differs from 0.5
  // and so counts as a change.
  wait(p->definirVolume(1.7));
  EXPECT_EQ(p->volume(), 1.0);
  EXPECT_EQ(store_->getDouble("desktop.volume"), 1.0);
  EXPECT_EQ(notificacoes_, 2);
  // With the key removed, a write of the same value would show. The comparison uses the value in
  // memory, still 1.0, and not the store.
  store_->remove("desktop.volume");
  wait(p->definirVolume(1.0));
  EXPECT_EQ(notificacoes_, 2);
  EXPECT_FALSE(store_->containsKey("desktop.volume")) << "no change: nothing written";

  // Both values equal the defaults, so neither setter notifies.
  wait(p->definirMudo(false));
  wait(p->definirLateralAberta(true));
  EXPECT_EQ(notificacoes_, 2);
  wait(p->alternarLateral());
  EXPECT_FALSE(p->lateralAberta());
  EXPECT_EQ(store_->getBool("desktop.lateral_aberta"), false);
  EXPECT_EQ(notificacoes_, 3);
}

TEST_F(PreferenciasDesktopTest, OtherSettersAlwaysWriteAndMostNotify) {
  auto p = carregar();
  contarNotificacoes(*p);

  // An absent argument leaves that jump and its key alone. The long jump has a floor of 30, so 5
  // is stored as 30.
  wait(p->definirPulos(std::nullopt, 5));
  EXPECT_EQ(p->puloLongo(), 30);
  EXPECT_EQ(store_->getInt("desktop.pulo_longo"), 30);
  EXPECT_FALSE(store_->containsKey("desktop.pulo_curto"));
  EXPECT_EQ(notificacoes_, 1);
  wait(p->definirPulos(std::nullopt, std::nullopt));
  EXPECT_EQ(notificacoes_, 2) << "notifies even when neither is given";

  // Zero is raised to the minimum of one download, and the corrected value is what gets stored.
  wait(p->definirDownloadsSimultaneos(0));
  EXPECT_EQ(store_->getInt("desktop.downloads_simultaneos"), 1);
  wait(p->definirDecodificacaoPorHardware(true));  // same value, still written and notified
  EXPECT_EQ(store_->getBool("desktop.hardware"), true);
  EXPECT_EQ(notificacoes_, 4);

  wait(p->definirPastaDeDownloads("/media/filmes"));
  EXPECT_EQ(store_->getString("desktop.pasta_downloads"), "/media/filmes");
  // Clearing the folder removes the key instead of storing an empty string, so a later load sees
  // no folder.
  wait(p->definirPastaDeDownloads(std::nullopt));
  EXPECT_FALSE(store_->containsKey("desktop.pasta_downloads"));
  EXPECT_FALSE(p->pastaDeDownloads());
  EXPECT_EQ(notificacoes_, 6);

  // These two are written to disk all the same, as the reread below shows; a listener cannot rely
  // on hearing about them.
  wait(p->definirVelocidade(1.25));
  wait(p->definirSaidaDeAudio("hdmi"));
  EXPECT_EQ(notificacoes_, 6) << "speed and audio output do not notify";
  EXPECT_EQ(releitura()->getDouble("desktop.velocidade"), 1.25);
  EXPECT_EQ(releitura()->getString("desktop.saida_de_audio"), "hdmi");
  wait(p->definirSaidaDeAudio(std::nullopt));
  EXPECT_FALSE(store_->containsKey("desktop.saida_de_audio"));

  // Four notifying setters follow, taking the count from 6 to 10. This one also has to update the
  // process-wide grid flag.
  wait(p->definirGradeCompacta(true));
  EXPECT_TRUE(core::compactGridFlag());
  wait(p->definirConfirmarSaida(false));
  wait(p->definirCliqueReproduz(true));
  wait(p->definirIniciarComSistema(true));
  EXPECT_EQ(notificacoes_, 10);
  auto disco = releitura();
  EXPECT_EQ(disco->getBool("desktop.grade_compacta"), true);
  EXPECT_EQ(disco->getBool("desktop.confirmar_saida"), false);
  EXPECT_EQ(disco->getBool("desktop.clicar_reproduz"), true);
  // The key for starting with the system ends in com_windows. Changing that literal would orphan
  // values already stored under it.
  EXPECT_EQ(disco->getBool("desktop.iniciar_com_windows"), true);
}

// This setter compares first: the second false neither notifies nor changes anything, so the
// listener runs once. The last line loads a new object to show that the stored false beats the
// default.
TEST_F(PreferenciasDesktopTest, PlaybackPreferencesDefaultToAutoPlayNext) {
  auto padrao = wait(carregarPreferenciasDeReproducao(store_.get()));
  EXPECT_TRUE(padrao->autoReproduzirProximo());
  int vezes = 0;
  padrao->addListener([&] { ++vezes; });
  wait(padrao->definirAutoReproduzirProximo(false));
  wait(padrao->definirAutoReproduzirProximo(false));
  EXPECT_EQ(vezes, 1);
  EXPECT_EQ(releitura()->getBool("playback.auto_play_next"), false);
  EXPECT_FALSE(wait(carregarPreferenciasDeReproducao(store_.get()))->autoReproduzirProximo());
}

}  // namespace
