#pragma once
#include <gtkmm/box.h>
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
#include "app/playback/ui/player_icon_button.hpp"
#include "app/playback/ui/player_seek_bar.hpp"
#include "app/playback/ui/player_volume_control.hpp"

namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::playback {

namespace test {
struct PlayerBottomBarTestAccess;
}

struct PlayerBottomBarActions {
  std::function<void()> playPause, skipBack, skipForward, previous, next, tracks, audioOutput, speed, aspect, info,
      miniPlayer, fullScreen, mute;
  std::function<void(core::Duration)> seek;
  std::function<void(double)> volume;
};

class PlayerBottomBar : public Gtk::Box {
 public:
  PlayerBottomBar(std::shared_ptr<PlayerController> controller, core::ValueNotifier<double>& volume,
                  PlayerBottomBarActions actions, const l10n::AppLocalizations& texts);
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

  std::shared_ptr<PlayerController> controller_;
  PlayerBottomBarActions a_;
  const l10n::AppLocalizations& t_;
  std::vector<std::pair<core::ChangeNotifier*, core::ChangeNotifier::ListenerId>> ouvintes_;
  PlayerSeekBar seek_;
  Gtk::Box linha_{Gtk::ORIENTATION_HORIZONTAL};
  std::map<BottomBarItem, std::unique_ptr<PlayerIconButton>> botoes_;
  PlayerVolumeControl volume_;
  Gtk::Label tempo_;
  Gtk::Box espaco_;
  bool compacto_ = false, playing_ = false, fullScreen_ = false, hasPrevious_ = false, hasNext_ = false;
  double speed_ = 1.0;
  std::vector<BottomBarItem> itens_;
  std::string tempoMostrado_;
};

}  // namespace narvo::playback
