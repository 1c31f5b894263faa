#pragma once
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <string>

#include "app/core/async/change_notifier.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::playback {

struct PlayerVolumeControlTexts {
  std::string mute, unmute;
};

// The mute button and a slider that opens to 96 px while hovered or dragged (not when compact).
class PlayerVolumeControl : public Gtk::EventBox {
 public:
  PlayerVolumeControl(core::ValueNotifier<double>& volume, PlayerVolumeControlTexts texts,
                      std::function<void(double)> onVolume, std::function<void()> onMute);
  ~PlayerVolumeControl() override;
  void setMuted(bool muted);
  void setCompact(bool compact);
  double shownValue() const;
  bool sliderOpen() const { return abertoAlvo_; }
  double sliderWidth() const { return largura_; }
  // Slider input in its own pixels (also what the pointer handlers call).
  void sliderPress(double x);
  void sliderMotion(double x);
  void sliderRelease();
  bool dragging() const { return arrastando_; }

 protected:
  bool on_enter_notify_event(GdkEventCrossing* ev) override;
  bool on_leave_notify_event(GdkEventCrossing* ev) override;

 private:
  void atualizar();
  void animar();
  bool desenhar(const Cairo::RefPtr<Cairo::Context>& cr);
  double valorEm(double x) const;

  core::ValueNotifier<double>& volume_;
  core::ChangeNotifier::ListenerId ouvinte_ = 0;
  PlayerVolumeControlTexts textos_;
  std::function<void(double)> onVolume_;
  bool muted_ = false, compact_ = false, hovered_ = false, arrastando_ = false, abertoAlvo_ = false;
  double largura_ = 0, deLargura_ = 0;
  Gtk::Box linha_{Gtk::ORIENTATION_HORIZONTAL};
  PlayerIconButton mudo_;
  Gtk::EventBox areaDoSlider_;
  Gtk::DrawingArea slider_;
  ui_kit::FrameTicker tique_{*this};
};

// The name the live views use.
using ControleDeVolumeDoPlayer = PlayerVolumeControl;

}  // namespace narvo::playback
