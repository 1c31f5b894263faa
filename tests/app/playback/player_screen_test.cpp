// The player screen's handlers on the fake clock, over a scripted backend and fakes of the
// window, the progress store and the buffer profiles.
#include "app/playback/buffer_do_player.hpp"
#include "app/playback/janela_do_player.hpp"
#include "app/playback/player_screen.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "app/core/async/fake_clock.hpp"
#include "app/core/log/logger.hpp"
#include "app/playback/media_engine_player_platform.hpp"
#include "app/playback/progresso_do_player.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/playback/player_screen_test_access.hpp"
#include "tests/app/playback/scripted_player_platform.hpp"

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;
using engine::EncodableValue;
using test::ScriptedPlayerPlatform;
using ScreenAccess = test::PlayerScreenTestAccess;

std::vector<std::string>& diario() {
  static std::vector<std::string> d;
  return d;
}

class FakeJanela : public JanelaDoPlayer {
 public:
  bool telaCheia() const override { return cheia; }
  bool miniPlayer() const override { return mini; }
  core::Task<void> definirTitulo(std::string t) override {
    titulos.push_back(t);
    diario().push_back("titulo");
    return core::Task<void>::fromValue();
  }
  core::Task<void> definirTelaCheia(bool c) override {
    if (c != cheia) diario().push_back(c ? "telaCheia" : "sairDaTelaCheia");
    cheia = c;
    return core::Task<void>::fromValue();
  }
  core::Task<void> alternarTelaCheia() override { return definirTelaCheia(!cheia); }
  core::Task<void> abrirMiniPlayer() override {
    if (!mini && !cheia) mini = true;  // the window service refuses it over full screen
    return core::Task<void>::fromValue();
  }
  core::Task<void> sairDoMiniPlayer() override {
    if (mini) diario().push_back("sairDoMini");
    mini = false;
    return core::Task<void>::fromValue();
  }
  bool cheia = false, mini = false;
  std::vector<std::string> titulos;
};

class FakeProgresso : public ProgressoDoPlayer {
 public:
  core::Task<void> updateProgress(library::ProgressUpdate u) override {
    salvos.push_back(u);
    diario().push_back("salvar");
    return core::Task<void>::fromValue();
  }
  core::Task<void> flushAllPending() override {
    ++gravacoes;
    diario().push_back("gravar");
    return core::Task<void>::fromValue();
  }
  core::Task<void> refreshContinueWatching() override {
    diario().push_back("continuar");
    return core::Task<void>::fromValue();
  }
  std::vector<library::ProgressUpdate> salvos;
  int gravacoes = 0;
};

class FakeBuffer : public BufferDoPlayer {
 public:
  void selectForUrl(const std::string& u) override { diario().push_back("select:" + u); }
  void beginSession(const std::string& u) override { diario().push_back("begin:" + u); }
  void reportStall() override {
    ++travamentos;
    diario().push_back("stall");
  }
  void endSession() override { diario().push_back("endSession"); }
  int travamentos = 0;
};

PlaybackQueueItem item(std::string id, std::string source, std::optional<int> ep = std::nullopt) {
  PlaybackQueueItem i;
  i.id = id;
  i.title = "Título " + id;
  i.source = std::move(source);
  i.episodeNumber = ep;
  if (ep) i.seasonNumber = 1;
  return i;
}

PlaybackRequest filme() {
  PlaybackRequest r;
  r.queue = {item("movie_1", "http://127.0.0.1:9/movie/u/p/1.mp4")};
  return r;
}

PlaybackRequest episodios(std::size_t inicio = 0, std::size_t n = 2) {
  PlaybackRequest r;
  r.kind = ContentType::episode;
  for (std::size_t i = 0; i < n; ++i)
    r.queue.push_back(item("ep" + std::to_string(i + 1), "http://127.0.0.1:9/series/u/p/" + std::to_string(i + 1) + ".mkv",
                           int(i + 1)));
  r.startIndex = inicio;
  r.seriesId = "300";
  r.seriesTitle = "Série";
  return r;
}

class PlayerScreenTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    diario().clear();
    PlayerPlatform::setInstance(backend);
    core::setDefaultClock(&clock);
  }
  void TearDown() override {
    tela.reset();
    runPosted();
    PlayerPlatform::setInstance(nullptr);
    AsyncTest::TearDown();
  }
  void abrir(PlaybackRequest r, std::shared_ptr<ProgressoDoPlayer> proprio = nullptr) {
    PlayerScreenDeps d;
    d.clock = &clock;
    d.window = &janela;
    d.progress = proprio ? proprio : std::shared_ptr<ProgressoDoPlayer>(std::shared_ptr<void>(), &progresso);
    d.buffer = &buffer;
    d.volume = 0.6;
    d.muted = mudo;
    d.speed = 1.25;
    d.autoPlayNext = [this] { return autoProximo; };
    d.keepScreenOn = [this] {
      acesa = true;
      diario().push_back("manter");
    };
    d.releaseScreenOn = [this] {
      acesa = false;
      diario().push_back("liberar");
    };
    d.recordStart = [this](ContentType k) { inicio = k; };
    d.recordEnd = [this](const FimDaReproducao& f) {
      fim = f;
      diario().push_back("fim");
    };
    d.closePage = [this] {
      ++fechamentos;
      diario().push_back("fecharPagina");
    };
    tela = std::make_unique<PlayerScreen>(std::move(r), std::move(d));
    wait(tela->onPlatformReady());
  }
  void emit(const char* m, EncodableValue v = {}) { backend->emitEvent(m, std::move(v)); }
  void status(const char* s) { emit(player_events::kUpdateStatus, EncodableValue(std::string(s))); }
  void em(core::Duration p) {
    emit(player_events::kPosition, EncodableValue(std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(p).count())));
  }
  void duracao(core::Duration d) {
    emit(player_events::kDuration, EncodableValue(std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(d).count())));
  }
  void avancar(core::Duration d) { clock.advance(d); }
  std::vector<std::string> urlsAbertas() const {
    std::vector<std::string> out;
    for (auto& a : backend->argumentsOf("setSource"))
      if (a.is<engine::EncodableMap>()) out.push_back(a.asMap().at("url").asString());
    return out;
  }

  core::FakeClock clock;
  std::shared_ptr<ScriptedPlayerPlatform> backend = std::make_shared<ScriptedPlayerPlatform>();
  FakeJanela janela;
  FakeProgresso progresso;
  FakeBuffer buffer;
  bool mudo = false, autoProximo = true, acesa = false;
  std::optional<ContentType> inicio;
  std::optional<FimDaReproducao> fim;
  int fechamentos = 0;
  std::unique_ptr<PlayerScreen> tela;
};

TEST_F(PlayerScreenTest, StartPreparesEverythingAndPlaybackBeginsWhenThePlayerExists) {
  auto r = episodios(1, 3);
  r.startPosition = 95s;
  mudo = true;
  abrir(r);
  const auto& e = ScreenAccess::playlistEntries(*tela);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].start, 0s);
  EXPECT_EQ(e[1].start, 95s);  // only the start item resumes
  EXPECT_EQ(e[2].start, 0s);
  EXPECT_TRUE(acesa);
  EXPECT_EQ(inicio, ContentType::episode);
  EXPECT_EQ(janela.titulos.front(), "Título ep2 · Narvo Player");
  EXPECT_EQ(diario()[1], "select:http://127.0.0.1:9/series/u/p/2.mkv");
  EXPECT_EQ(diario()[2], "begin:http://127.0.0.1:9/series/u/p/2.mkv");
  EXPECT_EQ(urlsAbertas(), std::vector<std::string>{"http://127.0.0.1:9/series/u/p/2.mkv"});
  auto volumes = backend->argumentsOf("setVolume");
  ASSERT_FALSE(volumes.empty());
  EXPECT_EQ(volumes.back().asDouble(), 0.0);  // muted
  EXPECT_EQ(backend->argumentsOf("setPlaybackSpeed").back().asDouble(), 1.25);
  EXPECT_EQ(tela->topTitle(), "Série");
}

TEST_F(PlayerScreenTest, AFileOfADownloadStartsNoBufferSessionAndACatalogueFileAddressIsRefused) {
  auto r = filme();
  r.queue[0].source = "file:///tmp/baixado.mp4";
  r.queue[0].fromDownload = true;
  abrir(r);
  EXPECT_EQ(urlsAbertas().size(), 1u);
  EXPECT_EQ(std::count(diario().begin(), diario().end(), "begin:file:///tmp/baixado.mp4"), 0);
  tela.reset();

  backend->calls.clear();
  r.queue[0].fromDownload = false;  // a server or playlist address naming a local file
  abrir(r);
  EXPECT_TRUE(urlsAbertas().empty());
  ASSERT_TRUE(tela->errorText());
  EXPECT_EQ(*tela->errorText(), kBlockedUrlMessage);
  EXPECT_TRUE(ScreenAccess::playlistEntries(*tela)[0].url.empty());
}

// The screen's last save runs in a later task; the progress interface it was given (the view
// makes one for the screen) must still be there then, even with the screen and its view gone.
TEST_F(PlayerScreenTest, TheLastSaveKeepsItsProgressInterfaceAfterTheScreenIsGone) {
  auto proprio = std::make_shared<FakeProgresso>();
  std::weak_ptr<FakeProgresso> fraco = proprio;
  abrir(filme(), proprio);
  duracao(600s);
  em(120s);
  runPosted();
  proprio->salvos.clear();
  proprio.reset();
  diario().clear();
  tela.reset();
  ASSERT_FALSE(fraco.expired()) << "the posted save still holds it";
  runPosted();
  EXPECT_TRUE(fraco.expired());
  for (const char* passo : {"salvar", "gravar", "continuar"})
    EXPECT_EQ(std::count(diario().begin(), diario().end(), passo), 1) << passo;
}

TEST_F(PlayerScreenTest, ProgressIsSavedAtEachOfItsMoments) {
  abrir(filme());
  struct Caso {
    const char* quando;
    std::function<void()> fazer;
    bool salva;
    std::int64_t posicao;
  };
  std::vector<Caso> casos = {
      {"position without a duration", [&] { em(10s); tela->saveProgress(); }, false, 0},
      {"the 5 s timer", [&] { duracao(600s); em(11s); avancar(5s); }, true, 11},
      {"a jump over 2 s", [&] { em(100s); }, true, 100},
      {"a small step does not", [&] { em(101s); }, false, 0},
      {"paused", [&] { status("paused"); }, true, 101},
      {"the window hidden", [&] { tela->onLifecycleChange(AppLifecycle::hidden); }, true, 101},
      {"inactive does not", [&] { tela->onLifecycleChange(AppLifecycle::inactive); }, false, 0},
      {"finished at the end", [&] { status("ended"); }, true, 600},
  };
  for (auto& c : casos) {
    SCOPED_TRACE(c.quando);
    progresso.salvos.clear();
    c.fazer();
    runPosted();
    ASSERT_EQ(!progresso.salvos.empty(), c.salva);
    if (c.salva) {
      EXPECT_EQ(progresso.salvos.back().positionSeconds, c.posicao);
      EXPECT_EQ(progresso.salvos.back().contentId, "movie_1");
      EXPECT_EQ(progresso.salvos.back().durationSeconds, 600);
      EXPECT_EQ(progresso.salvos.back().contentType, ContentType::movie);
    }
  }
  EXPECT_EQ(ScreenAccess::watchedPercent(*tela), 100);
  EXPECT_GE(progresso.gravacoes, 2);  // after the timer and the hidden window
}

TEST_F(PlayerScreenTest, ClosingFortySecondsInStoresFortySecondsAndBeforeTheDurationNothing) {
  abrir(filme());
  em(40s);
  tela.reset();
  runPosted();
  EXPECT_TRUE(progresso.salvos.empty());

  abrir(filme());
  duracao(5400s);
  em(40s);
  progresso.salvos.clear();
  tela->close();
  EXPECT_EQ(fechamentos, 1);
  tela->close();
  EXPECT_EQ(fechamentos, 1);  // once
  tela.reset();
  runPosted();
  ASSERT_FALSE(progresso.salvos.empty());
  EXPECT_EQ(progresso.salvos.back().positionSeconds, 40);
  EXPECT_EQ(progresso.salvos.back().contentId, "movie_1");
}

TEST_F(PlayerScreenTest, WithAutoNextOnTheEndOfEpisodeOneOpensEpisodeTwoAndStoresOneAsFinished) {
  abrir(episodios());
  duracao(1200s);
  em(1199s);
  status("playing");
  status("ended");
  runPosted();
  ASSERT_FALSE(progresso.salvos.empty());
  EXPECT_EQ(progresso.salvos.back().contentId, "ep1");
  EXPECT_EQ(progresso.salvos.back().positionSeconds, 1200);
  EXPECT_EQ(progresso.salvos.back().episodeNumber, 1);
  EXPECT_EQ(progresso.salvos.back().seriesTitle, "Série");
  EXPECT_EQ(tela->currentIndex(), 1u);
  EXPECT_EQ(urlsAbertas().back(), "http://127.0.0.1:9/series/u/p/2.mkv");
  EXPECT_EQ(janela.titulos.back(), "Título ep2 · Narvo Player");
  EXPECT_FALSE(tela->endOverlayShown());
  // The last one ends: the end overlay, with the controls kept.
  duracao(1200s);
  em(1199s);
  status("playing");
  avancar(4s);
  status("ended");
  EXPECT_TRUE(tela->endOverlayShown());
  EXPECT_TRUE(tela->controlsShown());
  avancar(10s);
  EXPECT_TRUE(tela->controlsShown());
  tela->replay();
  EXPECT_FALSE(ScreenAccess::endState(*tela));
}

TEST_F(PlayerScreenTest, WithAutoNextOffItPausesTwoSecondsBeforeTheEndAndShowsTheNextCard) {
  autoProximo = false;
  abrir(episodios());
  duracao(1200s);
  status("playing");
  em(1000s);
  EXPECT_FALSE(tela->nextCardShown());
  em(1081s);
  EXPECT_TRUE(tela->nextCardShown());  // 119 s left
  backend->calls.clear();
  em(1198s);
  EXPECT_TRUE(ScreenAccess::endState(*tela));
  EXPECT_EQ(backend->methods(), std::vector<std::string>{"pause"});
  EXPECT_FALSE(tela->endOverlayShown());  // there is a next one: the card offers it
  EXPECT_TRUE(tela->nextCardShown());
  // Once per item: playing on to the end does not pause again, and the controller advances.
  backend->calls.clear();
  em(1199s);
  EXPECT_TRUE(backend->methods().empty());
  status("ended");
  runPosted();
  EXPECT_EQ(tela->currentIndex(), 1u);
  EXPECT_FALSE(ScreenAccess::endState(*tela));
}

TEST_F(PlayerScreenTest, ADismissedNextCardComesBackAfterSeekingFarFromTheEnd) {
  abrir(episodios());
  duracao(1200s);
  status("playing");
  em(1100s);
  ASSERT_TRUE(tela->nextCardShown());
  tela->dismissNextCard();
  EXPECT_FALSE(tela->nextCardShown());
  em(900s);  // five minutes before the end
  em(1080s);
  EXPECT_TRUE(tela->nextCardShown());
  duracao(0s);
  EXPECT_FALSE(tela->nextCardShown());  // no duration, no card
}

TEST_F(PlayerScreenTest, PreviousEpisodeOpensTheOneBeforeEarlyAndRestartsLater) {
  abrir(episodios(2, 3));
  duracao(1200s);
  status("playing");
  em(20s);
  backend->calls.clear();
  tela->previousEpisode();
  EXPECT_EQ(tela->currentIndex(), 2u);
  auto seeks = backend->argumentsOf("seekTo");
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0].asInt(), 0);
  em(5s);
  tela->previousEpisode();
  EXPECT_EQ(tela->currentIndex(), 1u);
  // Next from there stores it as finished first.
  duracao(1200s);
  em(300s);
  progresso.salvos.clear();
  tela->nextEpisode();
  runPosted();
  ASSERT_FALSE(progresso.salvos.empty());
  EXPECT_EQ(progresso.salvos.front().contentId, "ep2");
  EXPECT_EQ(progresso.salvos.front().positionSeconds, 1200);
  EXPECT_EQ(tela->currentIndex(), 2u);
  tela->nextEpisode();  // none after the last
  EXPECT_EQ(tela->currentIndex(), 2u);
}

TEST_F(PlayerScreenTest, RetryReopensTheSameItemAfterHalfASecondAndRestoresThePosition) {
  abrir(filme());
  duracao(600s);
  status("playing");
  em(120s);
  emit(player_events::kError, EncodableValue(std::string("demuxer failed")));
  status("error");
  ASSERT_TRUE(tela->errorText());
  backend->calls.clear();
  auto feito = watch(tela->retry());
  EXPECT_FALSE(tela->errorText());
  avancar(499ms);
  EXPECT_TRUE(urlsAbertas().empty());
  avancar(1ms);
  runPosted();
  avancar(1ms);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return feito->done; }));
  EXPECT_EQ(urlsAbertas().size(), 1u);  // the same index, opened anew
  auto seeks = backend->argumentsOf("seekTo");
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0].asInt(), 120000);
}

TEST_F(PlayerScreenTest, ANetworkLikeFatalErrorIsRetriedOnceAutomaticallyUntilPlaybackResumes) {
  std::vector<std::string> registrados;
  static std::mutex m;
  static std::vector<std::string>* destino = nullptr;
  destino = &registrados;
  static bool instalado = false;
  if (!instalado) {
    instalado = true;
    core::Logger::addHandler([](const core::LogRecord& r) {
      std::lock_guard<std::mutex> l(m);
      if (destino) destino->push_back(r.message());
    });
  }
  abrir(filme());
  duracao(600s);
  status("playing");
  em(200s);
  backend->calls.clear();
  emit(player_events::kFatalError, EncodableValue(std::string("Connection reset by peer: http://joao:segredo@127.0.0.1:9/movie/joao/segredo/1.mp4")));
  EXPECT_EQ(ScreenAccess::automaticRetries(*tela), 1);
  avancar(600ms);
  runPosted();
  avancar(1ms);
  EXPECT_EQ(urlsAbertas().size(), 1u);
  EXPECT_TRUE(backend->argumentsOf("seekTo").empty());  // not restored
  // A second one before playing again shows the error layer.
  emit(player_events::kFatalError, EncodableValue(std::string("connection reset")));
  status("error");
  avancar(600ms);
  EXPECT_EQ(ScreenAccess::automaticRetries(*tela), 1);
  EXPECT_TRUE(tela->errorText());
  EXPECT_EQ(urlsAbertas().size(), 1u);
  status("playing");
  EXPECT_EQ(ScreenAccess::automaticRetries(*tela), 0);
  {
    std::lock_guard<std::mutex> l(m);
    destino = nullptr;
    ASSERT_FALSE(registrados.empty());
    for (auto& t : registrados) EXPECT_EQ(t.find("segredo"), std::string::npos) << t;
  }
}

TEST_F(PlayerScreenTest, StallsAreCountedAndOnlyThoseAfterPlaybackOutsideTheSettleWindowAreReported) {
  abrir(filme());
  duracao(600s);
  status("buffering");  // start-up
  avancar(2s);
  status("playing");
  EXPECT_EQ(buffer.travamentos, 0);
  avancar(10s);
  status("buffering");
  EXPECT_EQ(buffer.travamentos, 1);
  avancar(3500ms);
  status("playing");
  backend->calls.clear();
  em(300s);
  tela->controller()->seekTo(300s);
  avancar(1s);
  status("buffering");  // right after a seek
  EXPECT_EQ(buffer.travamentos, 1);
  status("playing");
  EXPECT_EQ(ScreenAccess::stallCount(*tela), 3);
  EXPECT_EQ(ScreenAccess::stalledSeconds(*tela), 2 + 3 + 0);
  tela.reset();
  ASSERT_TRUE(fim);
  EXPECT_EQ(fim->stallCount, 3);
  EXPECT_EQ(fim->stalledSeconds, 5);
  EXPECT_EQ(fim->watchedSeconds, 16);
}

TEST_F(PlayerScreenTest, FullScreenMiniPlayerEscapeAndClose) {
  struct Caso {
    const char* nome;
    bool cheiaAntes, miniAntes;
    std::function<void(PlayerScreen&)> fazer;
    bool cheiaDepois, miniDepois;
    int fechamentos;
  };
  std::vector<Caso> casos = {
      {"escape in the mini-player only leaves it", false, true, [](PlayerScreen& t) { t.escape(); }, false, false, 0},
      {"escape in full screen only leaves it", true, false, [](PlayerScreen& t) { t.escape(); }, false, false, 0},
      {"escape otherwise closes", false, false, [](PlayerScreen& t) { t.escape(); }, false, false, 1},
      {"mini-player from full screen leaves it first", true, false, [](PlayerScreen& t) { t.toggleMiniPlayer(); }, false,
       true, 0},
      {"full screen in the mini-player only leaves it", false, true, [](PlayerScreen& t) { t.toggleFullScreen(); }, false,
       false, 0},
      {"back in a full screen that was there before leaves it", true, false, [](PlayerScreen& t) { t.close(); }, false,
       false, 1},
  };
  for (auto& c : casos) {
    SCOPED_TRACE(c.nome);
    janela.cheia = c.cheiaAntes;
    janela.mini = c.miniAntes;
    fechamentos = 0;
    abrir(filme());
    c.fazer(*tela);
    runPosted();
    EXPECT_EQ(janela.cheia, c.cheiaDepois);
    EXPECT_EQ(janela.mini, c.miniDepois);
    EXPECT_EQ(fechamentos, c.fechamentos);
    tela.reset();
    runPosted();
  }
  // Full screen entered here is left when the screen goes, and the title restored.
  janela.cheia = janela.mini = false;
  abrir(filme());
  tela->toggleFullScreen();
  EXPECT_TRUE(janela.cheia);
  EXPECT_TRUE(ScreenAccess::fullScreenEnteredHere(*tela));
  tela->close();
  EXPECT_TRUE(janela.cheia);  // until release
  tela.reset();
  EXPECT_FALSE(janela.cheia);
  EXPECT_EQ(janela.titulos.back(), "Narvo Player");
  // A mini-player left open is closed at release too.
  abrir(filme());
  tela->toggleMiniPlayer();
  runPosted();
  EXPECT_TRUE(janela.mini);
  tela.reset();
  EXPECT_FALSE(janela.mini);
}

TEST_F(PlayerScreenTest, ReleaseRunsItsStepsInOrderOnce) {
  abrir(filme());
  duracao(600s);
  status("playing");
  em(30s);
  tela->toggleFullScreen();
  diario().clear();
  backend->calls.clear();
  tela->release();
  std::vector<std::string> esperado = {"liberar", "endSession", "fim", "titulo", "sairDaTelaCheia"};
  EXPECT_EQ(diario(), esperado);  // the progress work waits for a later task
  runPosted();
  narvo::test::runMainLoopFor(20ms);
  esperado.insert(esperado.end(), {"salvar", "gravar", "continuar"});
  EXPECT_EQ(diario(), esperado);
  EXPECT_EQ(progresso.salvos.back().positionSeconds, 30);
  EXPECT_EQ(fim->watchedPercent, 5);
  EXPECT_EQ(backend->methods().back(), "dispose");
  // Nothing reacts any more.
  std::size_t antes = diario().size();
  status("paused");
  tela->release();
  tela->close();
  EXPECT_EQ(diario().size(), antes);
  EXPECT_EQ(fechamentos, 0);
}

TEST_F(PlayerScreenTest, TheAudioDeviceChosenBeforeIsSelectedWhenTheBackendListsIt) {
  std::vector<std::string> escolhidos;
  PlayerScreenDeps d;
  d.clock = &clock;
  d.audioOutput = "hdmi";
  d.setAudioOutput = [&](std::optional<std::string> id) { escolhidos.push_back(id.value_or("")); };
  tela = std::make_unique<PlayerScreen>(filme(), std::move(d));
  auto lista = [](const char* selecionada) {
    engine::EncodableList l{EncodableValue(engine::EncodableMap{{"id", EncodableValue(std::string("auto"))}}),
                            EncodableValue(engine::EncodableMap{{"id", EncodableValue(std::string("hdmi"))}})};
    return EncodableValue(engine::EncodableMap{{"list", EncodableValue(l)},
                                               {"selected", EncodableValue(std::string(selecionada))}});
  };
  emit(player_events::kAudioOutputsChanged, lista("auto"));
  emit(player_events::kAudioOutputsChanged, lista("hdmi"));
  EXPECT_EQ(escolhidos, std::vector<std::string>{"hdmi"});
}

}  // namespace
}  // namespace narvo::playback
