#pragma once
// The picture of a live channel in the browsing screens: a LiveChannelPlayer for the address
// drawn on the kit's SuperficieDeVideo, a small spinner while the stream starts or buffers, and
// an error notice with a retry button once the channel fails. It keeps the player's quality
// level and error text, passes the level on, stops the engine while the application is in the
// background and holds the keep-awake lock from the first picture until it goes. Main thread.
#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/app_lifecycle_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/playback/live_channel_player.hpp"

namespace narvo::ui_kit {
class SuperficieDeVideo;
class BotaoDesktop;
}  // namespace narvo::ui_kit

namespace narvo::playback {

class ScreenAwakeLock;
namespace test {
struct PlayerVideoViewTestAccess;
}

struct PlayerVideoViewInputs {
  std::optional<std::string> address;  // none: the placeholder
  double volume = 1.0;
  bool active = true;
  std::optional<std::string> title;  // the channel's name in the error notice
};

struct PlayerVideoViewOptions {
  LiveEngineFactory engineFactory;                 // createMpvLiveEngine when empty
  core::Clock* clock = nullptr;                    // defaultClock() when null
  core::AppLifecycleNotifier* lifecycle = nullptr; // AppLifecycleNotifier::instance() when null
  ScreenAwakeLock* keepAwake = nullptr;                  // ScreenAwakeLock::instance() when null
  std::function<Gtk::Widget*()> placeholder;       // a managed widget shown without an address
  std::function<void(int)> onQuality;              // every level the view takes over
};

class PlayerVideoView : public Gtk::Overlay {
 public:
  using Inputs = PlayerVideoViewInputs;
  using Options = PlayerVideoViewOptions;

  explicit PlayerVideoView(Inputs inputs, Options options = {});
  ~PlayerVideoView() override;

  // The parent rebuilt the view with these inputs.
  void update(Inputs inputs);
  // The live player's reports; applied after the current main-loop turn (dropped once the
  // view is gone).
  void setNetworkQuality(int level);
  void showError(std::string text);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  friend struct test::PlayerVideoViewTestAccess;

  class Spinner;
  bool spinnerShown() const;
  bool errorShown() const;
  void rebuild();
  void ensurePlayer();
  void dropPlayer();
  void buildNotice();
  void retry();
  LiveChannelInputs playerInputs() const;

  Inputs inputs_;
  Options options_;
  core::Clock& clock_;
  core::AppLifecycleNotifier& lifecycle_;
  ScreenAwakeLock& keepAwake_;
  int quality_ = 1;
  std::optional<std::string> errorText_;
  std::optional<std::string> errorAddress_;
  std::int64_t reloadToken_ = 0;
  bool holdsKeepAwake_ = false;
  std::unique_ptr<LiveChannelPlayer> player_;
  ui_kit::SuperficieDeVideo* surface_ = nullptr;
  Gtk::Widget* placeholder_ = nullptr;
  Spinner* spinner_ = nullptr;
  Gtk::Widget* notice_ = nullptr;
  Gtk::Label* noticeTitle_ = nullptr;
  ui_kit::BotaoDesktop* retry_ = nullptr;
  core::ChangeNotifier::ListenerId lifecycleListener_ = 0;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::playback
