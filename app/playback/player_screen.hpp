#pragma once
// The full-window player's state and handlers, without GTK: it plays a request's queue through
// a PlayerController, saves the watch progress of the current item, moves through the episodes
// (by itself or by the user, following auto-play-next), counts stalls and reports them to the
// buffer profiles, keeps the window's title, full screen and mini-player in step, and records a
// start and an end analytics event. The widget (ui/player_screen_view) draws it and forwards
// its input; everything it reaches outside is given in PlayerScreenDeps, so tests drive it with
// fakes and a FakeClock.
//
// Main thread only. Handlers check the lifetime after every wait; release() runs once (also
// from the destructor) and never throws.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/periodic_timer.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"
#include "app/core/async/value_notifier.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/playback/live_channel_player.hpp"
#include "app/playback/playback_request.hpp"
#include "app/playback/player_controller.hpp"
#include "app/ui_kit/item_de_menu_desktop.hpp"
#include "app/playback/buffer_do_player.hpp"
#include "app/playback/janela_do_player.hpp"
#include "app/playback/player_held_keys.hpp"
#include "app/playback/progresso_do_player.hpp"
#include "app/ui_kit/regras_de_toque.hpp"
#include "app/ui_kit/regras_do_menu.hpp"

namespace narvo::l10n {
class AppLocalizations;
}
namespace narvo::shell {
class PreferenciasDesktop;
}

namespace narvo::playback {

namespace test {
struct PlayerScreenTestAccess;
}

inline constexpr const char* kSufixoDoTituloDoPlayer = " · Narvo Player";
inline constexpr auto kIntervaloDeSalvamento = std::chrono::seconds(5);
inline constexpr auto kOcultarControles = std::chrono::seconds(3);
inline constexpr auto kEsperaDoRetry = std::chrono::milliseconds(500);
inline constexpr auto kDuracaoDaMensagem = std::chrono::milliseconds(1400);
inline constexpr auto kJanelaDoDuploClique = std::chrono::milliseconds(320);
inline constexpr auto kIntervaloDoMovimento = std::chrono::milliseconds(90);
inline constexpr double kPassoDoVolume = 0.05;
inline constexpr double kPassoDaVelocidade = 0.25;

// The short on-screen message: a text and a Material icon name.
struct PlayerMessage {
  std::string text;
  std::string icon;
  bool operator==(const PlayerMessage&) const = default;
};

// A menu the screen asks to open: its entries at an anchor in the window, with a width and an
// alignment.
struct PlayerMenu {
  std::vector<ui_kit::ItemDeMenuDesktop> items;
  ui_kit::Ponto anchor;
  double width = 236;
  ui_kit::Alinhamento alignment;
};

// The speed after a [ or ] step: clamped to 0.25..3 and brought to the nearest hundredth.
double steppedSpeed(double rate, double delta);
// "T01 E02" with both numbers, else the item's title.
std::string formatSeasonEpisode(const PlaybackQueueItem& item);
// The same in the interface language: the message set's season-and-episode tag
// (one label per language on every screen; null: the built-in one); the title
// without both numbers.
std::string formatSeasonEpisode(const PlaybackQueueItem& item, const l10n::AppLocalizations* textos);

// The end event's figures.
struct FimDaReproducao {
  ContentType kind = ContentType::movie;
  int watchedPercent = 0;
  std::int64_t watchedSeconds = 0;
  std::int64_t stalledSeconds = 0;
  int stallCount = 0;
};

struct PlayerScreenDeps {
  core::Clock* clock = nullptr;                 // defaultClock() when null
  std::shared_ptr<PlayerController> controller;  // PlayerController::create(clock) when null
  JanelaDoPlayer* window = nullptr;
  // Shared: the last save runs in a later task, after the screen (and whatever built the
  // interface for it) may be gone.
  std::shared_ptr<ProgressoDoPlayer> progress;
  BufferDoPlayer* buffer = nullptr;
  // The desktop preferences read at start.
  double volume = 1.0;
  bool muted = false;
  double speed = 1.0;
  std::optional<std::string> audioOutput;
  // "playback.auto_play_next", read when needed.
  std::function<bool()> autoPlayNext;
  // The keep-awake lock.
  std::function<void()> keepScreenOn;
  std::function<void()> releaseScreenOn;
  // Analytics; AnalyticsService when empty.
  std::function<void(ContentType)> recordStart;
  std::function<void(const FimDaReproducao&)> recordEnd;
  // Pops the player page.
  std::function<void()> closePage;
  // Redraws the screen.
  std::function<void()> rebuild;
  // PlayerPlatform.setAudioDevice; the installed backend's when empty.
  std::function<void(std::optional<std::string>)> setAudioOutput;
  // Where volume, mute, speed and the audio device are stored and the skips are read; none
  // keeps them in this screen only (10 s and 60 s skips).
  std::shared_ptr<shell::PreferenciasDesktop> preferences;
  // Opens a menu (the kit's showContextMenu in the program).
  std::function<void(PlayerMenu)> openMenu;
  // The window's size, for the bottom bar's menu anchor.
  std::function<std::pair<double, double>()> windowSize;
  // The texts; the current set when null (none installed: the built-in texts).
  std::shared_ptr<const l10n::AppLocalizations> texts;
};

class PlayerScreen {
 public:
  PlayerScreen(PlaybackRequest request, PlayerScreenDeps deps);
  ~PlayerScreen();
  PlayerScreen(const PlayerScreen&) = delete;
  PlayerScreen& operator=(const PlayerScreen&) = delete;

  // The platform view reports the backend player exists: playlist, open, volume, speed, play.
  core::Task<void> onPlatformReady();
  // The platform view failed to create the player.
  void onPlatformError(const std::string& message);
  void onLifecycleChange(AppLifecycle state);

  void saveProgress(bool finished = false);
  void showControls(bool keepVisible = false);
  core::Task<void> retry(bool restore = true);
  void nextEpisode();
  void previousEpisode();
  void replay();
  void toggleFullScreen();
  void toggleMiniPlayer();
  // Escape: leaves the mini-player, else full screen, else closes.
  void escape();
  void close();
  void dismissNextCard();
  void setPointerOverBar(bool over) { pointerOverBar_ = over; }

  // The controls.
  void showMessage(std::string text, std::string icon);
  void togglePlayPause();
  void seekBy(core::Duration delta);
  void seekTo(core::Duration target);
  void setVolume(double value, bool showMessage = true);
  void toggleMute();
  void setSpeed(double rate);
  void cycleAudioTrack();
  void cycleSubtitle();
  // Digit n: n × 10 % of the duration.
  void seekToPercent(int digit);
  void seekToStart();
  void seekToEnd();
  void toggleInfoPanel();
  void setAspect(AspectRatioType fit);
  void setAudioOutput(std::optional<std::string> id);
  // Pointer input over the picture.
  void onPointerMotion();
  void onVideoClick();
  // dy: the vertical scroll delta (positive = down); 0 is ignored.
  void onScroll(double dy);
  // A key press (X keysym, shell::KeyModifier bits); a press of a key still down is its
  // auto-repeat. False: not handled, it goes on to the window's keys.
  bool handleKey(std::uint32_t keysym, unsigned modifiers);
  // Releases are not handled; they only end a key's hold.
  void releaseKey(std::uint32_t keysym) { heldKeys_.release(keysym); }
  void releaseAllKeys() { heldKeys_.clear(); }
  // Menus: at a point (the right click's), or from the bottom bar when none.
  void openContextMenu(ui_kit::Ponto at);
  void openSpeedMenu(std::optional<ui_kit::Ponto> at = std::nullopt);
  void openAspectMenu(std::optional<ui_kit::Ponto> at = std::nullopt);
  void openTracksMenu(std::optional<ui_kit::Ponto> at = std::nullopt);
  void openAudioOutputMenu(std::optional<ui_kit::Ponto> at = std::nullopt);
  std::vector<ui_kit::ItemDeMenuDesktop> contextMenuItems(ui_kit::Ponto at);
  std::vector<ui_kit::ItemDeMenuDesktop> speedMenuItems();
  std::vector<ui_kit::ItemDeMenuDesktop> aspectMenuItems();
  std::vector<ui_kit::ItemDeMenuDesktop> tracksMenuItems();
  std::vector<ui_kit::ItemDeMenuDesktop> audioOutputMenuItems();
  // The top bar's second line (episodes only).
  std::optional<std::string> episodeSubtitle() const;
  // The set the screen shows (null: the built-in texts).
  const l10n::AppLocalizations* texts() const { return textos_.get(); }

  // What the overlays follow.
  core::ValueNotifier<std::optional<PlayerMessage>> message;
  core::ValueNotifier<bool> infoPanel{false};
  core::ValueNotifier<double> shownVolume{1.0};
  // Runs once: the 8 steps, in order. Also run by the destructor.
  void release();

  // What the widget draws.
  const PlaybackRequest& request() const { return request_; }
  const std::shared_ptr<PlayerController>& controller() const { return controller_; }
  std::size_t currentIndex() const;
  const PlaybackQueueItem& currentItem() const { return request_.queue[currentIndex()]; }
  bool hasNextEpisode() const;
  bool hasPreviousEpisode() const;
  bool controlsShown() const;
  bool loadingShown() const;
  bool endOverlayShown() const { return endState_ && !hasNextEpisode(); }
  bool nextCardShown() const;
  // The error layer shows a fixed message when this is set; the text itself is only logged.
  std::optional<std::string> errorText() const;
  std::string topTitle() const;
  bool released() const { return released_; }
  bool muted() const { return muted_; }
  double volume() const { return volume_; }

 private:
  friend struct test::PlayerScreenTestAccess;

  void onStatus();
  void onEnded();
  void onPosition();
  void onIndex();
  void onFatalError();
  void onAudioOutputs();
  void setWindowTitle();
  void rebuild();
  void startHideTimer();
  std::optional<library::ProgressUpdate> progressSnapshot(bool finished);
  void openIndex(std::int64_t index);
  // A catalogue address naming a local file is refused before it is opened.
  bool refused(std::size_t index) const;
  int shortSkip() const;
  int longSkip() const;
  void openMenu(std::vector<ui_kit::ItemDeMenuDesktop> items, std::optional<ui_kit::Ponto> at, double width);
  void storeVolume();

  PlaybackRequest request_;
  PlayerScreenDeps deps_;
  core::Clock& clock_;
  std::shared_ptr<PlayerController> controller_;
  std::vector<PlaylistEntry> entries_;
  core::LifetimeGuard vida_;
  core::Timer hideTimer_;
  core::Timer messageTimer_;
  std::optional<core::TimePoint> lastClick_;
  PlayerHeldKeys heldKeys_;
  std::shared_ptr<const l10n::AppLocalizations> textos_;
  core::PeriodicTimer saveTimer_;
  std::vector<std::pair<core::ChangeNotifier*, core::ChangeNotifier::ListenerId>> listeners_;

  double volume_ = 1.0;
  bool muted_ = false;
  bool controlsVisible_ = true;
  bool pointerOverBar_ = false;
  core::TimePoint lastInteraction_;
  bool fullScreenEnteredHere_ = false;
  bool closing_ = false;
  bool released_ = false;
  bool hasPlayed_ = false;
  bool inStall_ = false;
  bool endState_ = false;
  bool nextCardDismissed_ = false;
  bool observingLifecycle_ = true;
  int automaticRetries_ = 0;
  std::optional<core::TimePoint> stallStart_;
  int stallCount_ = 0;
  std::int64_t stalledSeconds_ = 0;
  core::TimePoint openedAt_;
  int watchedPercent_ = 0;
  core::Duration lastPositionSeen_{};
  std::optional<PlayerStatus> lastStatus_;
};

}  // namespace narvo::playback
