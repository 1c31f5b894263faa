/*
 * Combines a mute button with a volume slider that slides open and shut. The slider never writes
 * the volume itself: presses and drags go out through onVolume_, and the display changes when the
 * volume_ notifier fires and atualizar() runs. Hover, drag and compact state meet in animar(),
 * which picks the target width and animates towards it.
 */
#include "app/playback/ui/player_volume_control.hpp"

#include <algorithm>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::playback {

namespace {

// Cubic ease-out, fast at first and slow at the end: t = 0.5 already gives 0.875.
double easeOut(double t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

}  // namespace

PlayerVolumeControl::PlayerVolumeControl(core::ValueNotifier<double>& volume, PlayerVolumeControlTexts texts,
                                         std::function<void(double)> onVolume, std::function<void()> onMute)
    : volume_(volume),
      textos_(std::move(texts)),
      onVolume_(std::move(onVolume)),
      mudo_(PlayerIconButtonOptions{"volume_up", textos_.mute + "   M", std::move(onMute), 22}) {
  set_name("player_volume");
  set_visible_window(false);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  mudo_.set_name("player_mudo");
  linha_.pack_start(mudo_, Gtk::PACK_SHRINK);
  areaDoSlider_.set_visible_window(false);
  areaDoSlider_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  areaDoSlider_.add(slider_);
  areaDoSlider_.set_name("player_slider_de_volume");
  // Starts with no width, which matches largura_ = 0 and the closed state.
  slider_.set_size_request(0, core::scaledPx(24));
  slider_.signal_draw().connect(sigc::mem_fun(*this, &PlayerVolumeControl::desenhar));
  areaDoSlider_.signal_button_press_event().connect([this](GdkEventButton* ev) {
    if (ev->button != 1) return false;
    sliderPress(ev->x);
    return true;
  });
  areaDoSlider_.signal_motion_notify_event().connect([this](GdkEventMotion* ev) {
    // Plain hovering must not change the volume, so motion counts only between press and release;
    // otherwise the event is passed on.
    if (arrastando_) sliderMotion(ev->x);
    return arrastando_;
  });
  areaDoSlider_.signal_button_release_event().connect([this](GdkEventButton* ev) {
    if (ev->button != 1) return false;
    sliderRelease();
    return true;
  });
  linha_.pack_start(areaDoSlider_, Gtk::PACK_SHRINK);
  add(linha_);
  ouvinte_ = volume_.addListener([this] { atualizar(); });
  show_all();
  // Sets the first icon and tooltip from the current volume.
  atualizar();
}

PlayerVolumeControl::~PlayerVolumeControl() { volume_.removeListener(ouvinte_); }

// Muting shows 0 without touching the stored volume, so 0.8 reappears when the mute ends. Values
// outside 0 to 1 are clamped.
double PlayerVolumeControl::shownValue() const { return std::clamp(muted_ ? 0.0 : volume_.value(), 0.0, 1.0); }

void PlayerVolumeControl::setMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  atualizar();
}

void PlayerVolumeControl::setCompact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  animar();
}

void PlayerVolumeControl::atualizar() {
  double v = shownValue();
  // Silence gives volume_off, 0.2 volume_mute, 0.5 volume_down and 0.67 volume_up.
  std::string icone = muted_ || v <= 0 ? "volume_off" : v < 0.34 ? "volume_mute" : v < 0.67 ? "volume_down" : "volume_up";
  mudo_.setIcon(icone, (muted_ ? textos_.unmute : textos_.mute) + "   M");
  slider_.queue_draw();
}

void PlayerVolumeControl::animar() {
  bool aberto = (hovered_ || arrastando_) && !compact_;
  // Nothing to do when the slider already rests at the wanted target.
  if (aberto == abertoAlvo_ && !tique_.running()) return;
  abertoAlvo_ = aberto;
  // Starts from the present width, so a reversal at 60 px shrinks from 60. Opening from 0, half
  // the 200 ms gives 96 * 0.875 = 84 px.
  deLargura_ = largura_;
  tique_.start([this](gint64 us) {
    double t = std::min(1.0, us / 200000.0);
    double alvo = abertoAlvo_ ? 96.0 : 0.0;
    largura_ = deLargura_ + (alvo - deLargura_) * easeOut(t);
    slider_.set_size_request(core::scaledPx(largura_), core::scaledPx(24));
    return t < 1.0;
  });
}

double PlayerVolumeControl::valorEm(double x) const {
  // The thumb's radius is kept inside the track at both ends.
  double w = slider_.get_allocated_width(), r = 6 * core::currentUiScale();
  // A track no wider than the thumb has no usable range; returning the shown value also avoids
  // dividing by zero.
  if (w <= 2 * r) return shownValue();
  // With w = 96 and r = 6, x = 6 gives 0, 48 gives 0.5 and 90 gives 1.
  return std::clamp((x - r) / (w - 2 * r), 0.0, 1.0);
}

void PlayerVolumeControl::sliderPress(double x) {
  // Set before animar(), so the slider stays open when the pointer leaves during the drag.
  arrastando_ = true;
  if (onVolume_) onVolume_(valorEm(x));
  animar();
}

void PlayerVolumeControl::sliderMotion(double x) {
  if (onVolume_) onVolume_(valorEm(x));
}

void PlayerVolumeControl::sliderRelease() {
  arrastando_ = false;
  animar();
}

bool PlayerVolumeControl::on_enter_notify_event(GdkEventCrossing* ev) {
  // GDK_NOTIFY_INFERIOR marks a crossing to or from a child window, where the pointer is still
  // over the control; taking it as a leave would close the slider.
  if (ev->detail != GDK_NOTIFY_INFERIOR) {
    hovered_ = true;
    animar();
  }
  return false;
}

bool PlayerVolumeControl::on_leave_notify_event(GdkEventCrossing* ev) {
  if (ev->detail != GDK_NOTIFY_INFERIOR) {
    hovered_ = false;
    animar();
  }
  return false;
}

bool PlayerVolumeControl::desenhar(const Cairo::RefPtr<Cairo::Context>& cr) {
  double w = slider_.get_allocated_width(), h = slider_.get_allocated_height();
  double s = core::currentUiScale(), r = 6 * s, th = 4 * s;
  if (w <= 2 * r) return true;
  double v = shownValue();
  // The same mapping as valorEm() in reverse, so the thumb lands under the pointer: v = 0.5 at w =
  // 96 gives xv = 48.
  double x0 = r, x1 = w - r, xv = x0 + (x1 - x0) * v, y = h / 2;
  ui_kit::caminhoArredondado(cr, x0, y - th / 2, x1 - x0, th, th / 2);
  cr->set_source_rgba(1, 1, 1, 0.25);
  cr->fill();
  ui_kit::caminhoArredondado(cr, x0, y - th / 2, xv - x0, th, th / 2);
  cr->set_source_rgba(1, 1, 1, 1);
  cr->fill();
  cr->arc(xv, y, r, 0, 2 * M_PI);
  cr->fill();
  return true;
}

}  // namespace narvo::playback
