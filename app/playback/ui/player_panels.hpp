#pragma once
// The full-window player's bottom bar with its seek bar, the media info panel, the next-episode
// card and the end and error overlays. Each shows what it is given (the controller's notifiers,
// flags) and runs the actions it is given. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/value_notifier.hpp"
#include "app/playback/player_controller.hpp"
#include "app/playback/player_overlay_rules.hpp"
#include "app/playback/ui/player_overlays.hpp"

namespace narvo::ui_kit {
class BotaoDesktop;
class BotaoDeIconeDesktop;
}  // namespace narvo::ui_kit
namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::playback {

// Drawn with Cairo: track, buffered, played and thumb, with the time under the pointer above.
// Only repaints on position changes; one seek when a drag ends.
class PlayerSeekBar : public Gtk::DrawingArea {
 public:
  PlayerSeekBar(core::ValueNotifier<core::Duration>& position, core::ValueNotifier<core::Duration>& duration,
                core::ValueNotifier<core::Duration>& buffered, std::function<void(core::Duration)> onSeek);
  ~PlayerSeekBar() override;
  const SeekBarModel& model() const { return m_; }
  // Pointer input in the widget's pixels (what the event handlers call).
  void pointerEnter();
  void pointerMove(double x);
  void pointerLeave();
  void press(double x);
  void release(double x);
  int draws() const { return desenhos_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_realize() override;
  bool on_enter_notify_event(GdkEventCrossing* ev) override;
  bool on_leave_notify_event(GdkEventCrossing* ev) override;
  bool on_motion_notify_event(GdkEventMotion* ev) override;
  bool on_button_press_event(GdkEventButton* ev) override;
  bool on_button_release_event(GdkEventButton* ev) override;

 private:
  void ler();
  void animarAtivo();

  std::vector<std::pair<core::ChangeNotifier*, core::ChangeNotifier::ListenerId>> ouvintes_;
  core::ValueNotifier<core::Duration>& position_;
  core::ValueNotifier<core::Duration>& duration_;
  core::ValueNotifier<core::Duration>& buffered_;
  std::function<void(core::Duration)> onSeek_;
  SeekBarModel m_;
  bool pressionado_ = false;
  double xDoToque_ = 0;
  double ativo_ = 0, deAtivo_ = 0;  // 0..1: track height and thumb opacity
  int desenhos_ = 0;
  ui_kit::FrameTicker tique_{*this};
};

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
  bool compact() const { return compacto_; }
  // The items shown now, left to right.
  std::vector<BottomBarItem> items() const { return itens_; }
  PlayerIconButton* button(BottomBarItem item);
  PlayerSeekBar& seekBar() { return seek_; }
  PlayerVolumeControl& volumeControl() { return volume_; }
  const Gtk::Label& timeLabel() const { return tempo_; }
  // Whether the compact layout applies at a row width (logical pixels).
  static bool compactAt(double rowWidth) { return rowWidth < kCompactBarWidth; }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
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

// The media info lines on a dark box; nothing while hidden. It takes no pointer input.
class PlayerInfoPanel : public Gtk::Box {
 public:
  PlayerInfoPanel(std::shared_ptr<PlayerController> controller, core::ValueNotifier<bool>& visible,
                  const l10n::AppLocalizations& texts);
  ~PlayerInfoPanel() override;
  std::vector<std::pair<std::string, std::string>> lines() const { return linhas_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void atualizar();
  std::shared_ptr<PlayerController> controller_;
  core::ValueNotifier<bool>& visible_;
  InfoPanelLabels rotulos_;
  std::vector<std::pair<core::ChangeNotifier*, core::ChangeNotifier::ListenerId>> ouvintes_;
  std::vector<std::pair<std::string, std::string>> linhas_;
  Gtk::Box coluna_{Gtk::ORIENTATION_VERTICAL};
};

class NextEpisodeCard : public Gtk::Box {
 public:
  NextEpisodeCard(const l10n::AppLocalizations& texts, std::function<void()> onPlay, std::function<void()> onClose);
  ~NextEpisodeCard() override;
  void setEpisode(const std::string& title, const std::string& seasonEpisode);
  std::string text() const { return titulo_.get_text(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::Label cabecalho_, titulo_;
  std::unique_ptr<ui_kit::BotaoDesktop> tocar_;
  std::unique_ptr<ui_kit::BotaoDeIconeDesktop> fechar_;
};

class PlaybackEndedOverlay : public Gtk::Box {
 public:
  PlaybackEndedOverlay(const l10n::AppLocalizations& texts, std::function<void()> onReplay, std::function<void()> onClose);
  ~PlaybackEndedOverlay() override;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::unique_ptr<ui_kit::BotaoDesktop> repetir_, fechar_;
};

class PlaybackErrorOverlay : public Gtk::Box {
 public:
  PlaybackErrorOverlay(const std::string& message, const l10n::AppLocalizations& texts, std::function<void()> onRetry,
                       std::function<void()> onBack);
  ~PlaybackErrorOverlay() override;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::unique_ptr<ui_kit::BotaoDesktop> voltar_, tentar_;
};

}  // namespace narvo::playback
