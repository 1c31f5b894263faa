#pragma once
// The picture of a PlayerController. When first shown it asks the backend for a player made
// from the "playerConfig." settings, keeps the texture id (the video output's surface id) in
// step with the controller, places the surface by the controller's fit mode and, with the media
// engine backend, draws the engine's subtitle lines over it. Main thread.
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/value_notifier.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "app/core/channels/platform_exception.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/playback/picture_fit.hpp"
#include "app/playback/player_controller.hpp"

namespace narvo::playback {

namespace test {
struct SubtitleOverlayTestAccess;
}

// The subtitle lines the engine reports, drawn over the picture: one box at the bottom centre,
// sized from the window's shorter side, coloured by the player's style list. Pointer input
// passes through. Main thread.
class SubtitleOverlay : public Gtk::DrawingArea {
 public:
  using Lines = core::ValueNotifier<std::vector<std::string>>;
  using Style = core::ValueNotifier<std::optional<std::vector<std::int64_t>>>;

  // Both notifiers must outlive the overlay.
  SubtitleOverlay(Lines& lines, Style& style);
  ~SubtitleOverlay() override;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_realize() override;

 private:
  friend struct test::SubtitleOverlayTestAccess;

  // The text now shown ("" when none).
  std::string shownText() const;

  Lines& lines_;
  Style& style_;
  core::ChangeNotifier::ListenerId linesListener_ = 0, styleListener_ = 0;
};

}  // namespace narvo::playback

namespace narvo::playback {

class MediaEnginePlayerPlatform;
class SubtitleOverlay;
class PictureBox;
namespace test {
struct PlayerPlatformViewTestAccess;
}

struct PlayerPlatformViewOptions {
  // AppPreferences::instance when empty.
  std::function<core::Task<core::AppPreferences*>()> openPreferences;
};

class PlayerPlatformView : public Gtk::Overlay {
 public:
  using OnReady = std::function<void()>;
  using OnError = std::function<void(const core::PlatformException&)>;

  using Options = PlayerPlatformViewOptions;

  // onReady runs once the texture id is known and its surface can draw (with the render API
  // the core opens its video output only then, so the owner opens the source from here).
  PlayerPlatformView(std::shared_ptr<PlayerController> controller, OnReady onReady, OnError onError = {},
                     Options options = {});
  ~PlayerPlatformView() override;

  const std::shared_ptr<PlayerController>& controller() const { return controller_; }

 protected:
  void on_map() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  friend struct test::PlayerPlatformViewTestAccess;

  // Another controller: its texture id is bound and, without one, a new player is created.
  // The same controller again changes nothing. Every owner keeps its one controller; the tests
  // swap it.
  void setController(std::shared_ptr<PlayerController> controller);

  void attach();
  core::Task<void> createBackendPlayer(core::LifetimeToken vivo);
  void onTextureIdChanged();
  void useTextureId(std::optional<std::int64_t> id);
  void placeSurface();
  void dropSurface();
  void ready();
  bool childPosition(Gtk::Widget* widget, Gdk::Rectangle& rect);
  PictureRect pictureRect(int width, int height) const;
  void relayout();
  void listenToController();
  void stopListening();

  std::shared_ptr<PlayerController> controller_;
  OnReady onReady_;
  OnError onError_;
  Options options_;
  std::shared_ptr<MediaEnginePlayerPlatform> engine_;
  // The texture id in use; none (or negative) draws nothing.
  std::optional<std::int64_t> textureId_;
  GtkWidget* surface_ = nullptr;
  gulong surfaceRealize_ = 0;
  std::unique_ptr<PictureBox> picture_;
  std::unique_ptr<SubtitleOverlay> subtitles_;
  bool attached_ = false;
  bool readySent_ = false;
  core::ChangeNotifier::ListenerId textureListener_ = 0, fitListener_ = 0, infoListener_ = 0, engineListener_ = 0;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::playback
