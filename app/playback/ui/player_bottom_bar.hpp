/*
 * Declares a seek bar widget and the bottom bar that contains it, together with the set of
 * callbacks through which the bar reports what the user asked for. The bar takes part of its state
 * from the controller's notifiers and the rest through setState. Both widgets keep the ids of
 * their listeners and remove them on destruction. Member order matters in the bar, because the
 * seek bar holds references to notifiers reached through the controller.
 */
#pragma once
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/playback/player_controller.hpp"
#include "app/playback/player_overlay_rules.hpp"
#include "app/playback/seek_bar_model.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/playback/ui/player_volume_control.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::playback {

namespace test {
struct PlayerSeekBarTestAccess;
}

// Drawn with Cairo: track, buffered, played and thumb, with the time under the pointer above.
// Only repaints on position changes; one seek when a drag ends.
class PlayerSeekBar : public Gtk::DrawingArea {
  // The tests and benchmarks reach its state through it.
  friend struct test::PlayerSeekBarTestAccess;

 public:
  // The three notifiers are kept by reference, so they must outlive the widget, whose destructor
  // still uses them.
  PlayerSeekBar(core::ValueNotifier<core::Duration>& position, core::ValueNotifier<core::Duration>& duration,
                core::ValueNotifier<core::Duration>& buffered, std::function<void(core::Duration)> onSeek);
  ~PlayerSeekBar() override;
  const SeekBarModel& model() const { return m_; }
  // Pointer input in the widget's pixels (what the event handlers call).
  void pointerEnter();
  void pointerMove(double x);
  void pointerLeave();
  // Call press before release; a release without a press does nothing.
  void press(double x);
  void release(double x);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_realize() override;
  bool on_enter_notify_event(GdkEventCrossing* ev) override;
  bool on_leave_notify_event(GdkEventCrossing* ev) override;
  bool on_motion_notify_event(GdkEventMotion* ev) override;
  bool on_button_press_event(GdkEventButton* ev) override;
  bool on_button_release_event(GdkEventButton* ev) override;

 private:
  void readTimes();
  void animateActive();

  // Each entry pairs a notifier with the id it returned, as both are needed to unregister.
  std::vector<std::pair<core::ChangeNotifier*, core::ChangeNotifier::ListenerId>> listeners_;
  core::ValueNotifier<core::Duration>& position_;
  core::ValueNotifier<core::Duration>& duration_;
  core::ValueNotifier<core::Duration>& buffered_;
  std::function<void(core::Duration)> onSeek_;
  SeekBarModel m_;
  // True from press to release; meanwhile moves go to the drag and leave events are held back.
  bool pressed_ = false;
  // Where the press began, the origin for the 3 pixel drag threshold.
  double pressX_ = 0;
  double active_ = 0, activeFrom_ = 0;  // 0..1: track height and thumb opacity
  int drawCount_ = 0;
  ui_kit::FrameTicker ticker_{*this};
};

}  // namespace narvo::playback

namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::playback {

namespace test {
struct PlayerBottomBarTestAccess;
}

// Any callback may be left empty: an empty previous or next makes the bar count that item as
// absent, and other empty button actions give a disabled button.
struct PlayerBottomBarActions {
  std::function<void()> playPause, skipBack, skipForward, previous, next, tracks, audioOutput, speed, aspect, info,
      miniPlayer, fullScreen, mute;
  std::function<void(core::Duration)> seek;
  std::function<void(double)> volume;
};

class PlayerBottomBar : public Gtk::Box {
 public:
  // The texts pointer is stored and used again by setState, so the object behind it must live as
  // long as the bar.
  PlayerBottomBar(std::shared_ptr<PlayerController> controller, core::ValueNotifier<double>& volume,
                  PlayerBottomBarActions actions, const l10n::AppLocalizations* texts);
  ~PlayerBottomBar() override;
  // The inputs that are not notifiers.
  void setState(bool playing, bool muted, bool fullScreen, double speed, bool hasPrevious, bool hasNext);
  // Whether the compact layout applies at a row width (logical pixels).
  static bool compactAt(double rowWidth) { return rowWidth < kCompactBarWidth; }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  friend struct test::PlayerBottomBarTestAccess;

  PlayerIconButton* button(BottomBarItem item);
  void montarItens();
  void aplicarItens();
  void atualizarTempo();

  // Must stay above seek_: members are destroyed in reverse order, so the seek bar can still
  // unregister while the controller is held.
  std::shared_ptr<PlayerController> controller_;
  PlayerBottomBarActions a_;
  const l10n::AppLocalizations* t_;
  std::vector<std::pair<core::ChangeNotifier*, core::ChangeNotifier::ListenerId>> ouvintes_;
  PlayerSeekBar seek_;
  Gtk::Box linha_{Gtk::ORIENTATION_HORIZONTAL};
  // Owns the buttons for the bar's whole life; they are shown or hidden, not recreated.
  std::map<BottomBarItem, std::unique_ptr<PlayerIconButton>> botoes_;
  PlayerVolumeControl volume_;
  Gtk::Label tempo_;
  Gtk::Box espaco_;
  bool compacto_ = false, playing_ = false, fullScreen_ = false, hasPrevious_ = false, hasNext_ = false;
  double speed_ = 1.0;
  // The result of the last aplicarItens, replaced as a whole each time.
  std::vector<BottomBarItem> itens_;
  // The text last given to tempo_, kept to skip updates that would change nothing.
  std::string tempoMostrado_;
};

}  // namespace narvo::playback
