// The full-window player's controls on the fake clock over a scripted backend: the key table,
// the texts, the pointer rules, the menus and the overlay rules.
#include <gtest/gtest.h>

#include "app/core/async/fake_clock.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/l10n/app_locale.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/janela_do_player.hpp"
#include "app/playback/player_held_keys.hpp"
#include "app/playback/player_keys.hpp"
#include "app/playback/player_overlay_rules.hpp"
#include "app/playback/player_screen.hpp"
#include "app/playback/player_texts.hpp"
#include "app/playback/seek_bar_model.hpp"
#include "app/shell/mapa_de_atalhos_da_janela.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/playback/scripted_player_platform.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;
using engine::EncodableValue;
using Acao = PlayerKeyAction;

// X11 keysym values, as the key functions take them. Keys that print a Latin character have that
// character's code, so the tests can pass 'j' or '3' directly.
constexpr std::uint32_t kLeft = 0xff51, kRight = 0xff53, kUp = 0xff52, kSpace = 0x20, kEnd = 0xff57;

// ---- the key table

struct CasoDeTecla {
  const char* nome;
  std::uint32_t tecla;
  unsigned mods;
  bool repeticao;
  // Handled and command are separate results. A held Space is handled and has no command: the
  // player keeps the key to itself but does nothing with it.
  bool tratada;
  std::optional<PlayerKeyCommand> comando;
};

// Shift lengthens the step of the arrow keys but not that of the letters. Alt on a seek key and
// Ctrl on a digit leave the key unhandled, while Space ignores modifiers. On a repeat the seek and
// volume keys act again and Space does not.
TEST(PlayerKeyTable, ModifierAndRepeatRules) {
  const CasoDeTecla casos[] = {
      {"Left", kLeft, 0, false, true, PlayerKeyCommand{Acao::seekBack}},
      {"Shift+Left: long step", kLeft, shell::kShift, false, true, PlayerKeyCommand{Acao::seekBack, true}},
      {"Alt+Left: not handled", kLeft, shell::kAlt, false, false, std::nullopt},
      {"Shift+Right: long step", kRight, shell::kShift, false, true, PlayerKeyCommand{Acao::seekForward, true}},
      {"j", 'j', 0, false, true, PlayerKeyCommand{Acao::seekBack}},
      {"Shift+J: the short step", 'J', shell::kShift, false, true, PlayerKeyCommand{Acao::seekBack}},
      {"Alt+L: not handled", 'l', shell::kAlt, false, false, std::nullopt},
      {"Right held: repeats", kRight, 0, true, true, PlayerKeyCommand{Acao::seekForward}},
      {"Up held: repeats", kUp, 0, true, true, PlayerKeyCommand{Acao::volumeUp}},
      {"Space", kSpace, 0, false, true, PlayerKeyCommand{Acao::playPause}},
      {"Space held: consumed", kSpace, 0, true, true, std::nullopt},
      {"Ctrl+Space: modifiers play no part", kSpace, shell::kCtrl, false, true, PlayerKeyCommand{Acao::playPause}},
      {"media play", 0x1008ff14, 0, false, true, PlayerKeyCommand{Acao::playPause}},
      {"F11", 0xffc8, 0, false, true, PlayerKeyCommand{Acao::fullScreen}},
      {"M", 'M', shell::kShift, false, true, PlayerKeyCommand{Acao::mute}},
      {"Escape", 0xff1b, 0, false, true, PlayerKeyCommand{Acao::escape}},
      {"media next", 0x1008ff17, 0, false, true, PlayerKeyCommand{Acao::nextEpisode}},
      {"c", 'c', 0, false, true, PlayerKeyCommand{Acao::cycleSubtitle}},
      {"a", 'a', 0, false, true, PlayerKeyCommand{Acao::cycleAudio}},
      {"i", 'i', 0, false, true, PlayerKeyCommand{Acao::toggleInfo}},
      {"[", 0x5b, 0, false, true, PlayerKeyCommand{Acao::slower}},
      {"]", 0x5d, 0, false, true, PlayerKeyCommand{Acao::faster}},
      {"Home", 0xff50, 0, false, true, PlayerKeyCommand{Acao::seekStart}},
      {"End", kEnd, 0, false, true, PlayerKeyCommand{Acao::seekEnd}},
      {"3", '3', 0, false, true, PlayerKeyCommand{Acao::percentSeek, false, 3}},
      {"keypad 7", 0xffb7, 0, false, true, PlayerKeyCommand{Acao::percentSeek, false, 7}},
      {"Ctrl+3: not handled", '3', shell::kCtrl, false, false, std::nullopt},
      {"x: not in the table", 'x', 0, false, false, std::nullopt},
      {"Ctrl+K: not in the table", 'k', shell::kCtrl, false, true, PlayerKeyCommand{Acao::playPause}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The repeat flag is passed in: this function keeps no memory of keys. PlayerHeldKeys is what
    // finds out whether a key is still down.
    auto r = resolvePlayerKey(c.tecla, c.mods, c.repeticao);
    EXPECT_EQ(r.handled, c.tratada);
    EXPECT_EQ(r.command, c.comando);
  }
}

TEST(PlayerKeyTable, CtrlDigitLeftToTheWindowMapNavigatesNowhere) {
  // The player leaves Ctrl+digit; above the shell only the window's map is consulted, and it
  // has no section keys: nothing navigates while the player is open. Ctrl+0 is its zoom reset.
  for (std::uint32_t d = '1'; d <= '7'; ++d) {
    EXPECT_FALSE(resolvePlayerKey(d, shell::kCtrl, false).handled);
    EXPECT_FALSE(shell::intencaoDaTecla(d, shell::kCtrl).has_value());
  }
  EXPECT_FALSE(resolvePlayerKey('0', shell::kCtrl, false).handled);
  EXPECT_EQ(shell::intencaoDaTecla('0', shell::kCtrl), shell::WindowIntent::zoomPadrao);
}

// press answers whether the key was already down. Letters are matched without regard to case, or
// pressing Shift during a hold would make 'J' look like a new key.
TEST(PlayerHeldKeys, APressOfAHeldKeyIsARepeatUntilReleased) {
  PlayerHeldKeys h;
  EXPECT_FALSE(h.press('j'));
  EXPECT_TRUE(h.press('J'));  // Shift pressed meanwhile: the same key
  h.release('j');
  EXPECT_FALSE(h.press('j'));
  // 'j' is down at this point, so the fresh press that follows shows that clear forgot it without
  // a release.
  h.clear();
  EXPECT_FALSE(h.press('j'));
}

// ---- texts

TEST(PlayerTexts, Formatters) {
  // Parts of a second are cut off, so 59:59.999 stays "59:59" and does not become an hour. Minutes
  // get a leading zero when hours are shown, hours have no upper limit, and a negative time keeps
  // its sign.
  const std::pair<core::Duration, const char*> tempos[] = {
      {5s, "0:05"}, {754s, "12:34"}, {3723s, "1:02:03"}, {-5s, "-0:05"}, {0s, "0:00"},
      {1h + 23min + 45s, "1:23:45"}, {59min + 59s + 999ms, "59:59"}, {100h, "100:00:00"}};
  for (auto [d, texto] : tempos) EXPECT_EQ(formatPlaybackTime(d), texto);
  // At most two decimals, with no zeros at the end: 2 gives "2x" and 0.5 gives "0.5x".
  const std::pair<double, const char*> velocidades[] = {{2, "2x"}, {1.25, "1.25x"}, {0.5, "0.5x"}, {1, "1x"},
                                                        {0.75, "0.75x"}, {3, "3x"}, {1.38, "1.38x"}};
  for (auto [v, texto] : velocidades) EXPECT_EQ(formatPlaybackSpeed(v), texto);
  // Digits come from two ranges, the main row starting at '0' and the keypad starting at 0xffb0;
  // both give the same number.
  for (std::uint32_t d = 0; d < 10; ++d) {
    EXPECT_EQ(digitOfKey('0' + d), int(d));
    EXPECT_EQ(digitOfKey(0xffb0 + d), int(d));
  }
  EXPECT_EQ(digitOfKey('a'), std::nullopt);
  EXPECT_EQ(digitOfKey(0xff9e), std::nullopt);  // keypad Insert

  // The label needs both numbers. With the season alone the title is still used. Each number is
  // padded to two digits and longer ones are kept whole, so 12 and 104 give "T12 E104".
  PlaybackQueueItem i;
  i.title = "O Piloto";
  EXPECT_EQ(formatSeasonEpisode(i), "O Piloto");
  i.seasonNumber = 1;
  EXPECT_EQ(formatSeasonEpisode(i), "O Piloto");
  i.episodeNumber = 2;
  EXPECT_EQ(formatSeasonEpisode(i), "T01 E02");
  i.seasonNumber = 12;
  i.episodeNumber = 104;
  EXPECT_EQ(formatSeasonEpisode(i), "T12 E104");
}

// In a language with a message set the next-episode card names an episode with the set's
// label, the one the series page and the rows use; the bare form is only the fallback.
TEST(PlayerTexts, TheEpisodeLabelIsTheMessageSetsInEnglish) {
  PlaybackQueueItem i;
  i.title = "Pilot";
  i.seasonNumber = 1;
  i.episodeNumber = 2;
  auto en = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  ASSERT_TRUE(en);
  // The English set does not pad the numbers, unlike the form used with no set: season 1, episode
  // 2 is "S1 · E2" here and "T01 E02" there.
  EXPECT_EQ(formatSeasonEpisode(i, en.get()), "S1 \u00B7 E2");
  EXPECT_EQ(formatSeasonEpisode(i, en.get()), en->seasonEpisodeShort("1", "2"));
  // The fallback to the title holds with a message set too, as soon as one of the numbers is
  // missing.
  i.episodeNumber.reset();
  EXPECT_EQ(formatSeasonEpisode(i, en.get()), "Pilot");
}

// Compares the two ways of getting the Portuguese label, so the built-in text cannot drift away
// from the message set unnoticed.
TEST(PlayerTexts, TheEpisodeLabelWithNoSetIsTheBrazilianSets) {
  PlaybackQueueItem i;
  i.title = "Piloto";
  i.seasonNumber = 3;
  i.episodeNumber = 14;
  auto ptBR = l10n::lookupAppLocalizations(l10n::AppLocale("pt", "BR"));
  ASSERT_TRUE(ptBR);
  EXPECT_EQ(formatSeasonEpisode(i, nullptr), formatSeasonEpisode(i, ptBR.get()));
}

// The step is added, the sum rounded to two decimals and held between 0.25 and 3. For example 1/3
// + 0.25 = 0.5833 gives 0.58, 2.9 + 0.25 = 3.15 gives 3, and 0.4 - 0.25 = 0.15 gives 0.25.
TEST(PlayerTexts, SpeedStepsClampAndRound) {
  const std::tuple<double, double, double> casos[] = {
      {2.9, 0.25, 3.0}, {3.0, 0.25, 3.0}, {0.25, -0.25, 0.25}, {0.4, -0.25, 0.25},
      {1.0, 0.25, 1.25}, {1.13, 0.25, 1.38}, {1.0 / 3, 0.25, 0.58}, {0.5, -0.25, 0.25}};
  for (auto [de, passo, para] : casos) EXPECT_DOUBLE_EQ(steppedSpeed(de, passo), para) << de << " " << passo;
}

// ---- overlay rules

TEST(SeekBarModel, FractionsClampsAndPlacement) {
  struct Caso {
    core::Duration pos, dur, buf;
    double jogado, armazenado;
  };
  // Both fractions are a time divided by the duration, held between 0 and 1: 30 of 60 s is 0.5,
  // while 90 of 60 s is 1. Taking a duration of 0 as 1 ms avoids a division by zero.
  const Caso casos[] = {
      {30s, 60s, 45s, 0.5, 0.75},  {90s, 60s, 120s, 1.0, 1.0}, {-1s, 60s, 0s, 0.0, 0.0},
      {30s, 0s, 30s, 1.0, 1.0},    // a duration of 0 is taken as 1 ms
  };
  for (const auto& c : casos) {
    SeekBarModel m;
    m.setTimes(c.pos, c.dur, c.buf);
    EXPECT_DOUBLE_EQ(m.playedFraction(), c.jogado);
    EXPECT_DOUBLE_EQ(m.bufferedFraction(), c.armazenado);
  }
  SeekBarModel m;
  m.setTimes(0s, 1h, 0s);
  // The thumb is 14 px wide and centred on the played point but kept inside the bar. On 400 px
  // that gives 0 at the start, 400 - 14 = 386 at the end and 200 - 7 = 193 in the middle.
  EXPECT_DOUBLE_EQ(m.thumbLeft(400), 0);  // kept inside
  m.setTimes(1h, 1h, 0s);
  EXPECT_DOUBLE_EQ(m.thumbLeft(400), 386);
  m.setTimes(30min, 1h, 0s);
  EXPECT_DOUBLE_EQ(m.thumbLeft(400), 193);
  m.enter();
  m.move(200, 400);
  // The pointer is at 200 of 400 px, half of one hour.
  EXPECT_EQ(m.hoverTime(), core::Duration(30min));
  EXPECT_EQ(formatPlaybackTime(*m.hoverTime()), "30:00");
  // The label counts as 56 px wide: centred under 200 it starts at 200 - 28 = 172. Near the edges
  // it is held inside the bar, at 0 on the left and 400 - 56 = 344 on the right.
  EXPECT_DOUBLE_EQ(m.hoverLabelLeft(400), 172);
  m.move(5, 400);
  EXPECT_DOUBLE_EQ(m.hoverLabelLeft(400), 0);
  m.move(999, 400);
  EXPECT_DOUBLE_EQ(m.hoverLabelLeft(400), 344);
  EXPECT_EQ(m.tap(400, 400), core::Duration(1h));  // the far right: the end
  // A tap left of the bar counts as its beginning, so no negative time comes out.
  EXPECT_EQ(m.tap(-20, 400), core::Duration(0s));
  m.leave();
  EXPECT_FALSE(m.hoverTime()) << "no time label once the pointer leaves";
  EXPECT_FALSE(m.active());
}

// While a drag lasts the bar follows the pointer and ignores the player's position. The seek
// target comes once, from dragEnd.
TEST(SeekBarModel, ADragSeeksOnceAtItsEndAndAZeroDurationNever) {
  SeekBarModel m;
  m.setTimes(10s, 100s, 0s);
  m.dragBegin(100, 400);
  // Pressing alone is not yet a drag; it becomes one with the first movement.
  EXPECT_FALSE(m.dragging());
  m.dragUpdate(200, 400);
  EXPECT_TRUE(m.dragging());
  m.setTimes(11s, 100s, 0s);  // the player moves on underneath
  EXPECT_DOUBLE_EQ(m.playedFraction(), 0.5);
  m.dragUpdate(300, 400);
  EXPECT_DOUBLE_EQ(m.playedFraction(), 0.75);
  // The last pointer position counts: 300 of 400 px on 100 s is 75 s.
  EXPECT_EQ(m.dragEnd(), core::Duration(75s));
  EXPECT_FALSE(m.dragging());
  // Once the drag has ended the bar shows the player's own position again, here 11 of 100 s, until
  // the player reports a new one.
  EXPECT_DOUBLE_EQ(m.playedFraction(), 0.11);
  EXPECT_EQ(m.dragEnd(), std::nullopt);  // nothing more

  SeekBarModel zero;
  zero.setTimes(30s, 0s, 0s);
  // A position of 0 over a duration of 0 gives the fraction 0, where 30 s over 0 would give 1.
  zero.setTimes(0s, 0s, 0s);
  EXPECT_DOUBLE_EQ(zero.playedFraction(), 0);
  // With no duration a point on the bar stands for no time, so neither a tap nor a drag yields a
  // target.
  EXPECT_EQ(zero.tap(200, 400), std::nullopt);
  zero.dragBegin(10, 400);
  zero.dragUpdate(300, 400);
  EXPECT_EQ(zero.dragEnd(), std::nullopt);
}

// Mute wins over the level: 0.8 muted still shows volume_off, as does a level of 0. The other rows
// sit close to the limits, with 0.66 on one side of the last and 0.67 on the other.
TEST(OverlayRules, VolumeIconTrackAndOutputChoices) {
  const std::tuple<double, bool, const char*> icones[] = {{0.8, true, "volume_off"},  {0, false, "volume_off"},
                                                           {0.2, false, "volume_mute"}, {0.34, false, "volume_down"},
                                                           {0.66, false, "volume_down"}, {0.67, false, "volume_up"}};
  for (auto [v, mudo, icone] : icones) EXPECT_EQ(volumeIcon(v, mudo), icone) << v;
  PlayerTrack a1{"Português", "1", "audio"}, a2{"English", "2", "audio"}, s1{"PT", "3", "sub"};
  // One subtitle track is already a choice, because subtitles can also be off. One audio track is
  // not; it takes two.
  EXPECT_TRUE(hasTrackChoice(PlayerTracks{{a1}, {s1}}));
  EXPECT_FALSE(hasTrackChoice(PlayerTracks{{a1}, {}}));
  EXPECT_TRUE(hasTrackChoice(PlayerTracks{{a1, a2}, {}}));
  AudioOutputList umDispositivo{{{"auto", "Auto"}, {"hdmi", "HDMI"}}};
  AudioOutputList dois{{{"auto", "Auto"}, {"hdmi", "HDMI"}, {"usb", "USB"}}};
  // The automatic entry plus a single device offers no real choice, since both lead to the same
  // output. A second device makes it one.
  EXPECT_FALSE(umDispositivo.hasChoice());
  EXPECT_TRUE(dois.hasChoice());
}

// The items come in a fixed order and the state only leaves some out. The whole list is compared,
// so an item in the wrong place fails as well.
TEST(OverlayRules, BottomBarItemsFullAndCompact) {
  using enum BottomBarItem;
  BottomBarState s;
  s.hasPrevious = s.hasNext = s.trackChoice = s.outputChoice = true;
  EXPECT_EQ(bottomBarItems(s), (std::vector<BottomBarItem>{playPause, previous, next, skipBack, skipForward, volume, time,
                                                            audioOutput, tracks, speed, aspect, info, miniPlayer,
                                                            fullScreen}));
  // The compact bar keeps a short list and drops the rest even when the state allows it: previous,
  // next and audio output are gone although their flags are still set.
  s.compact = true;
  EXPECT_EQ(bottomBarItems(s), (std::vector<BottomBarItem>{playPause, volume, time, tracks, speed, miniPlayer}));
  s.trackChoice = false;
  EXPECT_EQ(bottomBarItems(s), (std::vector<BottomBarItem>{playPause, volume, time, speed, miniPlayer}));
  // Back to the default state, where the items that depend on a flag are missing: previous, next,
  // audio output and tracks.
  s = {};
  EXPECT_EQ(bottomBarItems(s), (std::vector<BottomBarItem>{playPause, skipBack, skipForward, volume, time, speed, aspect,
                                                            info, miniPlayer, fullScreen}));
}

// Each line joins the parts that are known, and a line left with no part is omitted together with
// its label. No media info and empty media info both give no lines.
TEST(OverlayRules, InfoPanelLines) {
  InfoPanelLabels l{"Vídeo", "Taxa", "Áudio", "Formato"};
  EXPECT_TRUE(infoPanelLines(std::nullopt, l).empty());
  EXPECT_TRUE(infoPanelLines(PlayerMediaInfo{}, l).empty());
  PlayerMediaInfo i;
  i.videoSize = "1920 * 1080";
  i.videoCodecs = "h264";
  i.videoFPS = 25;
  i.videoBitrate = 4'500'000;
  i.audioCodecs = "aac";
  i.audioBitrate = 128'400;
  i.videoMime = "video/mp4 (null)";
  using L = std::vector<std::pair<std::string, std::string>>;
  // 4500000 bits per second become "4.50 Mbps" and 128400 become "128 kbps". The text "(null)" is
  // taken out of the format, with the space before it.
  EXPECT_EQ(infoPanelLines(i, l), (L{{"Vídeo", "1920 * 1080 · h264 · 25.00 fps"},
                                     {"Taxa", "4.50 Mbps"},
                                     {"Áudio", "aac · 128 kbps"},
                                     {"Formato", "video/mp4"}}));
  PlayerMediaInfo s;
  // Blank text and zero count as unknown, so the video and rate lines disappear and the audio line
  // stands alone, with its rate but no codec.
  s.videoCodecs = "  ";
  s.videoFPS = 0;
  s.videoBitrate = 0;
  s.audioBitrate = 96'000;
  s.videoMime = "((null))";
  EXPECT_EQ(infoPanelLines(s, l), (L{{"Áudio", "96 kbps"}}));
  s.videoMime = " (null) (null)";
  // A format made of nothing but "(null)" leaves no line, so the audio line is still the only one.
  EXPECT_EQ(infoPanelLines(s, l).size(), 1u);
}

// ---- the screen's controls

class PlayerControlsTest : public core::test::AsyncTest {
 protected:
  // The backend, the default clock and the message set are all global and must be in place before
  // a test builds a screen. The preferences come from a file in the fixture's temporary directory.
  void SetUp() override {
    AsyncTest::SetUp();
    PlayerPlatform::setInstance(backend);
    core::setDefaultClock(&clock);
    store = wait(core::AppPreferences::open(dir.path() / "preferences.json"));
    prefs = shell::PreferenciasDesktop::carregar(*store);
    // The program installs a message set before any screen shows; these tests read the English one.
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
  }
  void TearDown() override {
    // The screen goes first, and the loop then runs what it left behind while the backend and the
    // message set are still installed.
    tela.reset();
    runPosted();
    l10n::setCurrentLocalizations(nullptr);
    PlayerPlatform::setInstance(nullptr);
    AsyncTest::TearDown();
  }
  // Builds a screen with one queue item and waits until it is ready. A test may call it again: the
  // new screen is built before the old one is destroyed. Without a given message set the screen
  // uses the current one, which SetUp makes English.
  void abrir(bool episodio = false, double volume = 0.5, bool mudo = false,
             std::shared_ptr<const l10n::AppLocalizations> textos = nullptr) {
    PlaybackRequest r;
    PlaybackQueueItem a;
    a.id = "1";
    a.title = "Um";
    // The address is not contacted; the scripted backend just records it.
    a.source = "http://127.0.0.1:9/movie/u/p/1.mp4";
    r.queue = {a};
    if (episodio) {
      r.kind = ContentType::episode;
      r.seriesTitle = "Série";
      r.queue[0].seasonNumber = 1;
      r.queue[0].episodeNumber = 2;
    }
    PlayerScreenDeps d;
    d.clock = &clock;
    d.window = &janela;
    d.volume = volume;
    d.muted = mudo;
    d.preferences = prefs;
    d.recordStart = [](ContentType) {};
    d.recordEnd = [](const FimDaReproducao&) {};
    // Closing the page, opening a menu and choosing an output are recorded in the fixture and have
    // no other effect. A test reads the menus or calls an entry's action itself.
    d.closePage = [this] { ++fechamentos; };
    d.openMenu = [this](PlayerMenu m) { menus.push_back(std::move(m)); };
    // A fixed size of 1280 by 720, from which the expected anchors of the bottom bar's menus are
    // worked out.
    d.windowSize = [] { return std::pair<double, double>{1280, 720}; };
    d.setAudioOutput = [this](std::optional<std::string> id) { saidas.push_back(id); };
    d.texts = std::move(textos);
    tela = std::make_unique<PlayerScreen>(r, std::move(d));
    wait(tela->onPlatformReady());
    // Removes the calls made while opening, so the counts in a test begin at zero.
    backend->calls.clear();
  }
  void emit(const char* m, EncodableValue v) { backend->emitEvent(m, std::move(v)); }
  void status(const char* s) { emit(player_events::kUpdateStatus, EncodableValue(std::string(s))); }
  void em(core::Duration p) {
    // Positions are sent the way the backend sends them, as a whole number of milliseconds.
    emit(player_events::kPosition, EncodableValue(std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(p).count())));
  }
  void duracao(core::Duration d) {
    emit(player_events::kDuration, EncodableValue(std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(d).count())));
  }
  // The targets of the seeks sent since the record was last cleared, oldest first, in
  // milliseconds.
  std::vector<std::int64_t> buscas() const {
    std::vector<std::int64_t> out;
    for (auto& a : backend->argumentsOf("seekTo")) out.push_back(a.asInt());
    return out;
  }
  int contar(const std::string& metodo) const { return int(backend->argumentsOf(metodo).size()); }
  // No message and a message with empty text both give "", so a test that needs to tell them apart
  // has to look at the message itself.
  std::string mensagem() const { return tela->message.value() ? tela->message.value()->text : ""; }
  std::string icone() const { return tela->message.value() ? tela->message.value()->icon : ""; }
  // Presses a key without releasing it. A second call with the same key counts as a repeat, so a
  // test that wants a new press has to call releaseKey in between.
  bool tecla(std::uint32_t k, unsigned mods = 0) { return tela->handleKey(k, mods); }
  // The id in the n-th setTrack call, counting from 0; empty means a null was sent, which turns
  // the track off. With fewer calls than that, at throws and the test fails.
  std::optional<std::string> faixaPedida(std::size_t n) const {
    auto a = backend->argumentsOf("setTrack").at(n).asMap();
    const auto& id = a.at("id");
    if (id.isNull()) return std::nullopt;
    return id.asString();
  }

  // A window that changes its state at once and returns finished tasks, so full screen can be
  // checked right after the call that asked for it.
  class Janela : public JanelaDoPlayer {
   public:
    bool telaCheia() const override { return cheia; }
    bool miniPlayer() const override { return false; }
    core::Task<void> definirTitulo(std::string) override { return core::Task<void>::fromValue(); }
    core::Task<void> definirTelaCheia(bool c) override {
      cheia = c;
      return core::Task<void>::fromValue();
    }
    core::Task<void> alternarTelaCheia() override {
      // Counted apart from the state, because setting full screen directly changes the state as
      // well and two toggles would cancel out.
      ++alternancias;
      return definirTelaCheia(!cheia);
    }
    core::Task<void> abrirMiniPlayer() override { return core::Task<void>::fromValue(); }
    core::Task<void> sairDoMiniPlayer() override { return core::Task<void>::fromValue(); }
    bool cheia = false;
    int alternancias = 0;
  };

  core::FakeClock clock;
  std::shared_ptr<test::ScriptedPlayerPlatform> backend = std::make_shared<test::ScriptedPlayerPlatform>();
  ::narvo::test::TempDir dir;
  std::shared_ptr<core::AppPreferences> store;
  std::shared_ptr<shell::PreferenciasDesktop> prefs;
  // The screen receives the address of this window and of the clock, so both are declared before
  // the screen and outlive it.
  Janela janela;
  int fechamentos = 0;
  std::vector<PlayerMenu> menus;
  std::vector<std::optional<std::string>> saidas;
  std::unique_ptr<PlayerScreen> tela;
};

TEST_F(PlayerControlsTest, SeeksClampAndTellTheStepAndTheTarget) {
  // The first number is the short step and the second the long one, in seconds.
  wait(prefs->definirPulos(30, std::nullopt));
  abrir();
  duracao(20s);
  em(10s);
  EXPECT_TRUE(tecla(kRight));
  // 10 s + 30 s would be 40 s, but the video ends at 20 s. The message names the full step next to
  // the target really reached, hence "+30s   0:20".
  EXPECT_EQ(buscas(), (std::vector<std::int64_t>{20'000}));
  EXPECT_EQ(mensagem(), "+30s   0:20");
  EXPECT_EQ(icone(), "fast_forward");
  tela->releaseKey(kRight);
  EXPECT_TRUE(tecla('j', shell::kShift));  // Shift+J: the short step
  EXPECT_EQ(buscas().back(), 0);
  // The sign is the typographic minus, U+2212, not the hyphen of the keyboard.
  EXPECT_EQ(mensagem(), "\u221230s   0:00");
  EXPECT_EQ(icone(), "fast_rewind");
  tela->releaseKey('j');
  // The step is changed while the screen is open, and the next key press already uses it.
  wait(prefs->definirPulos(std::nullopt, 120));
  duracao(1h);
  em(30min);
  EXPECT_TRUE(tecla(kLeft, shell::kShift));
  // 30 minutes less the long step of 120 s is 28 minutes.
  EXPECT_EQ(buscas().back(), 28 * 60'000);
  EXPECT_FALSE(tecla(kLeft, shell::kAlt));
}

// The screen works out repeats itself: a key pressed again without a release is held. Seeking goes
// on with each repeat, while Space acts on the first press and swallows the rest.
TEST_F(PlayerControlsTest, HoldingAKeyRepeatsOnlyTheSeekAndVolumeRows) {
  abrir();
  duracao(10min);
  status("playing");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(tecla(kRight));  // held: three presses, the first and two repeats
  EXPECT_EQ(buscas().size(), 3u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(tecla(kSpace));  // held Space toggles once
  EXPECT_EQ(contar("pause"), 1);
  EXPECT_EQ(contar("play"), 0);
  status("paused");
  // Without this release the next Space would still be a repeat and would do nothing.
  tela->releaseKey(kSpace);
  EXPECT_TRUE(tecla(kSpace));
  EXPECT_EQ(contar("play"), 1);
}

TEST_F(PlayerControlsTest, DigitsHomeAndEndNeedADuration) {
  abrir();
  EXPECT_TRUE(tecla('3'));
  EXPECT_TRUE(tecla(kEnd));
  // Both keys are taken by the player, but with no duration there is no target to work out, so no
  // seek goes out.
  EXPECT_TRUE(buscas().empty());
  duracao(1001ms);
  tela->releaseKey('3');
  EXPECT_TRUE(tecla('3'));
  EXPECT_EQ(buscas(), (std::vector<std::int64_t>{300}));  // 1001 × 3 ÷ 10 to the nearest ms
  EXPECT_EQ(mensagem(), "30%");
  EXPECT_EQ(icone(), "percent");
  EXPECT_FALSE(tecla('5', shell::kCtrl));
  EXPECT_EQ(buscas().size(), 1u);
  duracao(100s);
  // Places the player in the middle, away from both targets below, because a seek to the current
  // position is not sent.
  em(50s);
  tela->releaseKey(kEnd);
  EXPECT_TRUE(tecla(kEnd));
  EXPECT_TRUE(tecla(0xff50));
  // End goes to three seconds before the end, 100 s - 3 s = 97000 ms, and Home goes to 0.
  EXPECT_EQ(buscas(), (std::vector<std::int64_t>{300, 97'000, 0}));
}

TEST_F(PlayerControlsTest, SpeedKeysStepClampAndStoreTheRate) {
  abrir();
  tela->setSpeed(2.9);
  EXPECT_TRUE(tecla(0x5d));
  // 2.9 plus a step of 0.25 would pass the upper limit, so the rate stops at 3, and the message
  // shows the rate that was set.
  EXPECT_DOUBLE_EQ(tela->controller()->rate.value(), 3.0);
  EXPECT_EQ(mensagem(), "3x");
  EXPECT_EQ(icone(), "speed");
  tela->setSpeed(0.25);
  EXPECT_TRUE(tecla(0x5b));
  EXPECT_DOUBLE_EQ(tela->controller()->rate.value(), 0.25);
  EXPECT_EQ(mensagem(), "0.25x");
  // The rate is stored in work posted to the loop, so the preference is read after the loop has
  // run.
  runPosted();
  EXPECT_DOUBLE_EQ(prefs->velocidade(), 0.25);
}

TEST_F(PlayerControlsTest, VolumeMuteAndTheWheel) {
  abrir(false, 0.5, true);
  tela->setVolume(0, false);  // the slider to 0 while muted
  // Setting the volume to 0 does not lift the mute; the turn of the wheel below, which raises it,
  // does.
  EXPECT_TRUE(tela->muted());
  EXPECT_EQ(backend->argumentsOf("setVolume").back().asDouble(), 0.0);
  tela->onScroll(-1);  // up: +0.05, which unmutes
  EXPECT_FALSE(tela->muted());
  EXPECT_NEAR(tela->volume(), 0.05, 1e-9);
  EXPECT_EQ(mensagem(), "5%");
  EXPECT_EQ(icone(), "volume_up");
  runPosted();
  EXPECT_NEAR(prefs->volume(), 0.05, 1e-9);
  EXPECT_FALSE(prefs->mudo());
  // Turning down by 2.5 notches would take away 0.125 from 0.05; the volume stops at 0 and a
  // further notch leaves it there.
  tela->onScroll(2.5);
  tela->onScroll(1);
  EXPECT_NEAR(tela->volume(), 0.0, 1e-9);
  EXPECT_EQ(mensagem(), "0%");
  EXPECT_EQ(icone(), "volume_off");
  // Sideways scrolls and a touchpad's zero deltas change nothing.
  int antes = contar("setVolume");
  tela->onScroll(0);
  tela->onScroll(-0.0);
  EXPECT_EQ(contar("setVolume"), antes);
  EXPECT_NEAR(tela->volume(), 0.0, 1e-9);
  tela->setVolume(0.7);
  tela->toggleMute();
  EXPECT_TRUE(tela->muted());
  // Muting shows 0 but keeps the real volume of 0.7, which is also what gets stored. That is how
  // the next toggle can bring it back, on the slider and in the backend.
  EXPECT_DOUBLE_EQ(tela->shownVolume.value(), 0.0);
  EXPECT_EQ(icone(), "volume_off");
  runPosted();
  EXPECT_TRUE(prefs->mudo());
  EXPECT_NEAR(prefs->volume(), 0.7, 1e-9);
  tela->toggleMute();
  EXPECT_DOUBLE_EQ(tela->shownVolume.value(), 0.7);
  EXPECT_EQ(backend->argumentsOf("setVolume").back().asDouble(), 0.7);
  EXPECT_TRUE(tecla(kUp));
  // The Up key adds the same 0.05 as one notch of the wheel.
  EXPECT_NEAR(tela->volume(), 0.75, 1e-9);
  EXPECT_EQ(mensagem(), "75%");
}

TEST_F(PlayerControlsTest, SubtitlesCycleThroughOffAndAudioWraps) {
  abrir();
  auto* c = tela->controller().get();
  tela->cycleSubtitle();
  // With no subtitle tracks nothing is asked of the backend, but the key still gets an answer on
  // the screen.
  EXPECT_EQ(contar("setTrack"), 0);
  EXPECT_EQ(icone(), "subtitles_off");
  PlayerTracks t;
  t.subtitles = {{"Um", "s1", "sub"}, {std::nullopt, "s2", "sub"}, {"Três", "s3", "sub"}};
  t.audio = {{"PT", "a1", "audio"}};
  c->tracks.setValue(t);
  // Off is one of the stops: after the last track comes no track, then the first again. The empty
  // entries in the texts below are messages that are not compared.
  const std::optional<std::string> esperado[] = {"s1", "s2", "s3", std::nullopt, "s1"};
  const char* textos[] = {"Um", "", "Três", "", "Um"};
  for (std::size_t i = 0; i < 5; ++i) {
    tela->cycleSubtitle();
    EXPECT_EQ(faixaPedida(i), esperado[i]) << i;
    if (*textos[i]) EXPECT_EQ(mensagem(), textos[i]);
    // The next stop is worked out from the selected id, which changes when the backend reports it.
    // The scripted backend reports nothing by itself, so without this the cycle would ask for "s1"
    // each time.
    t.selectedSubtitleId = esperado[i];  // the backend reports the change
    c->tracks.setValue(t);
  }
  EXPECT_EQ(icone(), "subtitles");
  backend->calls.clear();
  tela->cycleAudioTrack();  // one audio track: nothing
  EXPECT_EQ(contar("setTrack"), 0);
  t.audio.push_back({"EN", "a2", "audio"});
  t.selectedAudioId = "a2";
  c->tracks.setValue(t);
  tela->cycleAudioTrack();
  // From the last audio track it goes straight to the first; audio has no off position.
  EXPECT_EQ(faixaPedida(0), "a1");
  EXPECT_EQ(mensagem(), "PT");
  EXPECT_EQ(icone(), "audiotrack");
}

// "b" appears at 1 s. At 2 s it must still be there, one second after it was shown, and at 2.4 s
// it must be gone. It gets its own full time instead of what was left of the time of "a".
TEST_F(PlayerControlsTest, TheMessageClearsAfterItsTimeAndANewOneRestartsIt) {
  abrir();
  tela->showMessage("a", "info");
  clock.advance(1s);
  tela->showMessage("b", "info");
  clock.advance(1s);
  EXPECT_EQ(mensagem(), "b");
  clock.advance(400ms);
  EXPECT_FALSE(tela->message.value());
}

TEST_F(PlayerControlsTest, BarsHideAfterThreeSecondsOfPlayingUnlessThePointerRestsOnThem) {
  abrir();
  status("playing");
  tela->showControls();
  // The bars stay for three seconds while playing: still shown at 2999 ms, hidden at 3000.
  clock.advance(2999ms);
  EXPECT_TRUE(tela->controlsShown());
  clock.advance(1ms);
  EXPECT_FALSE(tela->controlsShown());
  // Movement shows them; within 90 ms of the last interaction it does nothing more.
  clock.advance(100ms);
  tela->onPointerMotion();
  EXPECT_TRUE(tela->controlsShown());
  // While the pointer rests on a bar the timer goes on but does not hide anything, even after ten
  // seconds.
  tela->setPointerOverBar(true);
  clock.advance(10s);
  EXPECT_TRUE(tela->controlsShown());
  tela->setPointerOverBar(false);  // 10 s after the last showing: the timer fires again at 12 s
  clock.advance(1s);
  EXPECT_TRUE(tela->controlsShown());
  clock.advance(1s);  // the first firing after the pointer left
  EXPECT_FALSE(tela->controlsShown());
  // Pausing brings the bars back without any pointer movement.
  status("paused");
  EXPECT_TRUE(tela->controlsShown());
}

TEST_F(PlayerControlsTest, ADoubleClickKeepsPlayingAndTogglesFullScreen) {
  abrir();
  status("playing");
  tela->onVideoClick();
  // A click acts at once and does not wait to see whether a second one follows. A double click
  // therefore has to undo it, which is the play expected further down.
  EXPECT_EQ(contar("pause"), 1);
  // The scripted backend does not report a status by itself, so the test does. The next click
  // reads this status to choose between play and pause.
  status("paused");
  clock.advance(319ms);
  tela->onVideoClick();
  EXPECT_EQ(contar("play"), 1);  // the first click undone
  EXPECT_EQ(janela.alternancias, 1);
  EXPECT_TRUE(janela.cheia);
  status("playing");
  // Two clicks 320 ms apart are two single clicks.
  clock.advance(1s);
  tela->onVideoClick();
  status("paused");
  // 319 ms still made a double click and 320 ms does not, so the limit itself is outside.
  clock.advance(320ms);
  tela->onVideoClick();
  // The counts include the double click above: one pause and one play from there, and one of each
  // from the two single clicks.
  EXPECT_EQ(contar("pause"), 2);
  EXPECT_EQ(contar("play"), 2);
  EXPECT_EQ(janela.alternancias, 1);
}

TEST_F(PlayerControlsTest, ContextMenuEntriesFollowTheState) {
  abrir();
  status("playing");
  // Writes each entry as "label|shortcut", or the label alone when it has no shortcut, and a
  // divider as a dash, so a whole menu compares as one list.
  auto rotulos = [](const std::vector<ui_kit::ItemDeMenuDesktop>& itens) {
    std::vector<std::string> r;
    for (const auto& i : itens) r.push_back(i.divisor ? "—" : i.rotulo + (i.dicaDeAtalho.empty() ? "" : "|" + i.dicaDeAtalho));
    return r;
  };
  const auto& t = *tela->texts();
  tela->openContextMenu(ui_kit::Ponto{300, 200});
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_DOUBLE_EQ(menus[0].width, 236);
  EXPECT_DOUBLE_EQ(menus[0].alignment.x, -1);
  // No tracks and no outputs have been reported yet, so the menu has no entry for either. The
  // state changed below adds both, and the entries after them move down by two.
  EXPECT_EQ(rotulos(menus[0].items),
            (std::vector<std::string>{t.pauseAction() + "|Space", t.restartFromBeginning(), "—",
                                      t.playbackSpeedLabel(), t.aspectRatioLabel(), "—", t.fullScreenMenuItem() + "|F",
                                      t.miniPlayerAction(), t.playbackInfoTitle() + "|I", "—", t.backAction() + "|Esc"}));
  PlayerTracks faixas;
  faixas.subtitles = {{"PT", "s1", "sub"}};
  tela->controller()->tracks.setValue(faixas);
  tela->controller()->audioOutputs.setValue(AudioOutputList{{{"auto", "Auto"}, {"a", "Alto-falantes"}, {"h", "HDMI"}}, "h"});
  status("paused");
  janela.cheia = true;
  tela->toggleInfoPanel();
  // The menu is built anew from the current state: paused gives the play action, a full-screen
  // window gives the way out of it, and the open info panel is marked.
  auto itens = tela->contextMenuItems(ui_kit::Ponto{300, 200});
  EXPECT_EQ(itens[0].rotulo, t.playAction());
  EXPECT_EQ(itens[4].rotulo, t.subtitleLabel() + " / " + t.audioTrackLabel());
  EXPECT_EQ(itens[5].rotulo, t.audioOutputLabel());
  EXPECT_EQ(itens[8].rotulo, t.exitFullScreen());
  EXPECT_TRUE(itens[10].marcado);
  // A sub-menu from the context menu opens at the right click, bottom-right aligned.
  itens[3].acao();
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_DOUBLE_EQ(menus[1].anchor.x, 300);
  EXPECT_DOUBLE_EQ(menus[1].anchor.y, 200);
  EXPECT_DOUBLE_EQ(menus[1].alignment.x, 1);
  EXPECT_DOUBLE_EQ(menus[1].alignment.y, 1);
  // From the bottom bar: 24 px from the right edge, 74 px above the bottom.
  tela->openAudioOutputMenu();
  // From the window of 1280 by 720: 1280 - 24 = 1256 and 720 - 74 = 646.
  EXPECT_DOUBLE_EQ(menus[2].anchor.x, 1256);
  EXPECT_DOUBLE_EQ(menus[2].anchor.y, 646);
  EXPECT_DOUBLE_EQ(menus[2].width, 340);
}

// The names of the keys are not translated, so the first and last entries carry the same shortcuts
// whatever the message set.
TEST_F(PlayerControlsTest, TheContextMenuNamesTheSpaceKeyTheSameInEveryLanguage) {
  for (const l10n::AppLocale locale : {l10n::AppLocale("pt", "BR"), l10n::AppLocale("ru"), l10n::AppLocale("it"),
                                       l10n::AppLocale("en")}) {
    const auto textos = l10n::lookupAppLocalizations(locale);
    abrir(false, 0.5, false, textos);
    const auto itens = tela->contextMenuItems(ui_kit::Ponto{10, 10});
    // The checks below read the first and last entries, which an empty list does not have.
    ASSERT_FALSE(itens.empty());
    EXPECT_EQ(itens.front().dicaDeAtalho, "Space") << locale.name();
    EXPECT_EQ(itens.back().dicaDeAtalho, "Esc") << locale.name();
  }
}

TEST_F(PlayerControlsTest, SubMenusMarkTheCurrentChoiceAndApplyIt) {
  abrir();
  auto marcados = [](const std::vector<ui_kit::ItemDeMenuDesktop>& itens) {
    std::vector<std::string> r;
    for (const auto& i : itens)
      if (i.marcado) r.push_back(i.rotulo);
    return r;
  };
  const auto& t = *tela->texts();
  tela->setSpeed(1.25);
  auto v = tela->speedMenuItems();
  // A heading and seven speeds, so the speeds begin at index 1; normal speed is at 3 and 2x is the
  // last.
  ASSERT_EQ(v.size(), 8u);
  EXPECT_TRUE(v[0].rotuloDeSecao);
  EXPECT_EQ(v[3].rotulo, t.playbackSpeedNormal());
  EXPECT_EQ(v[7].rotulo, "2x");
  EXPECT_EQ(marcados(v), (std::vector<std::string>{"1.25x"}));
  v[7].acao();
  EXPECT_DOUBLE_EQ(tela->controller()->rate.value(), 2.0);

  auto a = tela->aspectMenuItems();
  EXPECT_EQ(marcados(a), (std::vector<std::string>{t.aspectOriginal()}));
  a[3].acao();
  EXPECT_EQ(tela->controller()->fit.value(), AspectRatioType::a16_9);
  // The list is asked for again because the mark is set when the items are built; the list in a
  // still shows the old choice.
  EXPECT_EQ(marcados(tela->aspectMenuItems()), (std::vector<std::string>{"16:9"}));

  PlayerTracks f;
  f.audio = {{"PT", "a1", "audio"}};
  // The tracks in f have not been given to the controller yet, so the menu has nothing to list.
  EXPECT_TRUE(tela->tracksMenuItems().empty());
  // One subtitle has neither label nor id and is shown as "?". The audio track added next has an
  // id but no label and is shown by that id, "a2".
  f.subtitles = {{"PT", "s1", "sub"}, {std::nullopt, std::nullopt, "sub"}};
  f.audio.push_back({std::nullopt, "a2", "audio"});
  f.selectedAudioId = "a2";
  tela->controller()->tracks.setValue(f);
  auto tr = tela->tracksMenuItems();
  std::vector<std::string> r;
  for (const auto& i : tr) r.push_back(i.divisor ? "—" : i.rotulo);
  EXPECT_EQ(r, (std::vector<std::string>{t.subtitleLabel(), t.subtitleTrackOff(), "PT", "?", "—", t.audioTrackLabel(), "PT",
                                         "a2"}));
  // No subtitle is selected, so the mark goes to the entry that turns them off; on the audio side
  // it is on the selected "a2".
  EXPECT_EQ(marcados(tr), (std::vector<std::string>{t.subtitleTrackOff(), "a2"}));
  // Index 2 is the first real subtitle, after the heading and the off entry.
  tr[2].acao();
  EXPECT_EQ(faixaPedida(0), "s1");

  // Tracks known only by their language code are named by the language, in the interface's.
  PlayerTrack porCodigo{"por", "a3", "audio"}, semNome{"Faixa 4", "a4", "audio"};
  porCodigo.language = "por";
  f.audio = {porCodigo, semNome};
  tela->controller()->tracks.setValue(f);
  const auto idioma = l10n::AppLocale::parse(t.localeName());
  ASSERT_TRUE(idioma);
  const auto nome = l10n::languageDisplayName("por", *idioma);
  ASSERT_TRUE(nome);
  // Makes sure the language really has a name here; if the lookup gave the code back, the
  // comparison below would prove nothing.
  EXPECT_NE(*nome, "por");
  tr = tela->tracksMenuItems();
  ASSERT_GE(tr.size(), 2u);
  // The audio tracks come last in the menu, so the two just set are its last two entries.
  EXPECT_EQ(tr[tr.size() - 2].rotulo, *nome);
  EXPECT_EQ(tr.back().rotulo, "Faixa 4") << "the literal label of a track with neither title nor language";

  tela->controller()->audioOutputs.setValue(AudioOutputList{{{"auto", "Auto"}, {"a", "Alto-falantes"}, {"h", "HDMI"}}, "auto"});
  auto s = tela->audioOutputMenuItems();
  ASSERT_EQ(s.size(), 4u);
  // The output with the id "auto" is shown under the translated name of the system default, not
  // under the label the backend gave it.
  EXPECT_EQ(marcados(s), (std::vector<std::string>{t.systemDefaultOutput()}));
  s[3].acao();
  runPosted();
  EXPECT_EQ(saidas.back(), "h");
  EXPECT_EQ(prefs->saidaDeAudio(), "h");
  s[1].acao();
  runPosted();
  // Choosing the system default passes on and stores no id at all, instead of the text "auto".
  EXPECT_EQ(saidas.back(), std::nullopt);
  EXPECT_EQ(prefs->saidaDeAudio(), std::nullopt);
}

TEST_F(PlayerControlsTest, EpisodeSubtitleAndPlayPauseMessages) {
  abrir(true);
  const auto& t = *tela->texts();
  EXPECT_EQ(tela->episodeSubtitle(), t.seasonEpisodeShort("1", "2") + "  ·  Um");
  // Buffering counts as playing for the toggle, so it asks for a pause.
  status("buffering");
  tela->togglePlayPause();
  EXPECT_EQ(mensagem(), t.pauseAction());
  EXPECT_EQ(icone(), "pause");
  status("paused");
  tela->togglePlayPause();
  EXPECT_EQ(mensagem(), t.playAction());
  EXPECT_EQ(icone(), "play_arrow");
}

// With no set the screen shows its built-in texts, the Brazilian set's word for word: the top
// bar's episode line, every menu and the on-screen messages.
TEST_F(PlayerControlsTest, WithNoSetTheScreenShowsTheBrazilianSetsTexts) {
  // Gathers the texts one screen shows into one list. It runs once for each of the two screens and
  // takes the same steps in the same order, so equal texts give equal lists.
  auto oQueMostra = [this] {
    std::vector<std::string> r;
    auto rotulos = [&r](const std::vector<ui_kit::ItemDeMenuDesktop>& itens) {
      for (const auto& i : itens) r.push_back(i.rotulo);
    };
    r.push_back(tela->episodeSubtitle().value_or(""));
    PlayerTrack porCodigo{"por", "a2", "audio"};
    // The label is just the language code, which makes the screen look up a name for it. That
    // lookup is compared along with the fixed texts.
    porCodigo.language = "por";
    PlayerTracks faixas;
    faixas.subtitles = {{"PT", "s1", "sub"}};
    faixas.audio = {{"Original", "a1", "audio"}, porCodigo};
    tela->controller()->tracks.setValue(faixas);
    tela->controller()->audioOutputs.setValue(AudioOutputList{{{"auto", "Auto"}, {"h", "HDMI"}}, "auto"});
    // Four menus, one for each pair of window and player state, because the play and full-screen
    // entries change their label with them.
    for (bool cheia : {false, true}) {
      janela.cheia = cheia;
      for (const char* estado : {"playing", "paused"}) {
        status(estado);
        rotulos(tela->contextMenuItems(ui_kit::Ponto{10, 10}));
      }
    }
    rotulos(tela->speedMenuItems());
    rotulos(tela->aspectMenuItems());
    rotulos(tela->tracksMenuItems());
    rotulos(tela->audioOutputMenuItems());
    auto mostrar = [&](auto acao) {
      acao();
      r.push_back(mensagem());
    };
    status("playing");
    mostrar([this] { tela->togglePlayPause(); });
    status("paused");
    mostrar([this] { tela->togglePlayPause(); });
    mostrar([this] { tela->toggleMute(); });
    mostrar([this] { tela->toggleMute(); });
    mostrar([this] { tela->cycleAudioTrack(); });
    mostrar([this] { tela->cycleAudioTrack(); });
    // With the only subtitle selected the next step of the cycle is off, which brings up that
    // message. With no tracks at all, further down, the message for an empty list follows.
    faixas.selectedSubtitleId = "s1";
    tela->controller()->tracks.setValue(faixas);
    mostrar([this] { tela->cycleSubtitle(); });
    tela->controller()->tracks.setValue(PlayerTracks{});
    mostrar([this] { tela->cycleSubtitle(); });
    return r;
  };
  // Takes away the English set that SetUp installed. This comes before the screen is opened, so
  // that the first screen has no set to use.
  l10n::setCurrentLocalizations(nullptr);
  abrir(true);
  const auto semConjunto = oQueMostra();
  abrir(true, 0.5, false, l10n::lookupAppLocalizations(l10n::AppLocale("pt", "BR")));
  // Compares every collected text, so a built-in text that differs from the Brazilian set in a
  // single character fails here.
  EXPECT_EQ(semConjunto, oQueMostra());
}

}  // namespace
}  // namespace narvo::playback
