/*
 * Draws a playback progress bar and turns pointer gestures on it into seeks. Three notifiers feed
 * the model m_, which keeps the hover and drag state and does the geometry; any change from them
 * reloads the model and repaints. The event handlers pass through pointerEnter, pointerMove, press
 * and release into that model. active_ follows the model's active state with a short fade, and
 * on_draw derives the bar's thickness and the thumb's opacity from it. The seek callback runs on
 * release, not while dragging.
 */
#include "app/playback/ui/player_seek_bar.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/playback/player_texts.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::playback {

namespace {

constexpr double kAltura = 26;        // the bar itself
constexpr double kEspacoDoRotulo = 30;  // the hover label above it

}  // namespace

PlayerSeekBar::PlayerSeekBar(core::ValueNotifier<core::Duration>& position, core::ValueNotifier<core::Duration>& duration,
                             core::ValueNotifier<core::Duration>& buffered, std::function<void(core::Duration)> onSeek)
    : position_(position), duration_(duration), buffered_(buffered), onSeek_(std::move(onSeek)) {
  set_name("player_barra_de_progresso");
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK |
             Gdk::BUTTON_RELEASE_MASK);
  set_size_request(-1, core::scaledPx(kAltura + kEspacoDoRotulo));
  set_hexpand(true);
  // The ids are kept beside their notifiers because each lambda captures this and must be detached
  // in the destructor. The notifiers are held by reference, so they have to outlive the bar.
  for (core::ChangeNotifier* n : {static_cast<core::ChangeNotifier*>(&position_), static_cast<core::ChangeNotifier*>(&duration_),
                                  static_cast<core::ChangeNotifier*>(&buffered_)})
    listeners_.emplace_back(n, n->addListener([this] {
      readTimes();
      queue_draw();
    }));
  readTimes();
}

PlayerSeekBar::~PlayerSeekBar() {
  for (auto& [n, id] : listeners_) n->removeListener(id);
}

void PlayerSeekBar::readTimes() { m_.setTimes(position_.value(), duration_.value(), buffered_.value()); }

void PlayerSeekBar::on_realize() {
  Gtk::DrawingArea::on_realize();
  // The cursor belongs to the GdkWindow, which exists only after the base class has realized the
  // widget.
  if (auto w = get_window()) w->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
}

void PlayerSeekBar::animateActive() {
  // Starting from the current value keeps a reversal smooth: left at 0.5, the fade runs from 0.5
  // to 0 over the full 120 ms instead of jumping to 1 first.
  activeFrom_ = active_;
  ticker_.start([this](gint64 us) {
    double t = std::min(1.0, us / 120000.0);
    active_ = activeFrom_ + ((m_.active() ? 1.0 : 0.0) - activeFrom_) * t;
    queue_draw();
    return t < 1.0;
  });
}

void PlayerSeekBar::pointerEnter() {
  bool wasActive = m_.active();
  m_.enter();
  if (wasActive != m_.active()) animateActive();
}

void PlayerSeekBar::pointerMove(double x) {
  double w = get_allocated_width();
  if (pressed_) {
    // Dragging begins with the first movement after the press.
    if (!m_.dragging() && std::fabs(x - pressX_) < 3) return;
    m_.dragUpdate(x, w);
  } else {
    m_.move(x, w);
  }
  queue_draw();
}

void PlayerSeekBar::pointerLeave() {
  bool wasActive = m_.active();
  m_.leave();
  if (wasActive != m_.active()) animateActive();
  queue_draw();
}

void PlayerSeekBar::press(double x) {
  pressed_ = true;
  pressX_ = x;
  m_.dragBegin(x, get_allocated_width());
}

void PlayerSeekBar::release(double x) {
  if (!pressed_) return;
  pressed_ = false;
  // Read before dragEnd() closes the drag. Without a drag the target comes from tap() at the
  // release point instead.
  bool arrastou = m_.dragging();
  auto alvo = m_.dragEnd();
  if (!arrastou) alvo = m_.tap(x, get_allocated_width());
  if (!m_.active()) animateActive();
  // An empty target means there is nowhere to seek, so the callback is skipped.
  if (alvo && onSeek_) onSeek_(*alvo);
  queue_draw();
}

bool PlayerSeekBar::on_enter_notify_event(GdkEventCrossing* ev) {
  pointerEnter();
  // The pointer may arrive and rest without moving.
  if (!pressed_) pointerMove(ev->x);
  return false;
}
bool PlayerSeekBar::on_leave_notify_event(GdkEventCrossing*) {
  // A leave during a press is ignored, so the drag can go on beyond the bar's edge.
  if (!pressed_) pointerLeave();
  return false;
}
bool PlayerSeekBar::on_motion_notify_event(GdkEventMotion* ev) {
  pointerMove(ev->x);
  return true;
}
bool PlayerSeekBar::on_button_press_event(GdkEventButton* ev) {
  // GTK sends a double click as an extra GDK_2BUTTON_PRESS after the second normal press; taking
  // it too would begin the gesture twice.
  if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) return false;
  press(ev->x);
  return true;
}
bool PlayerSeekBar::on_button_release_event(GdkEventButton* ev) {
  if (ev->button != 1) return false;
  release(ev->x);
  return true;
}

bool PlayerSeekBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  ++drawCount_;
  const double s = core::currentUiScale();
  const double w = get_allocated_width();
  // The bar sits at the bottom of the widget: at scale 1 and a height of 56, topo is 30 and the
  // centre line y is 43.
  const double alturaDaBarra = kAltura * s, topo = get_allocated_height() - alturaDaBarra;
  const double th = (3.5 + (6 - 3.5) * active_) * s;
  const double y = topo + alturaDaBarra / 2;
  auto trilha = [&](double largura, double r, double g, double b, double a) {
    if (largura <= 0) return;
    ui_kit::caminhoArredondado(cr, 0, y - th / 2, largura, th, th / 2);
    cr->set_source_rgba(r, g, b, a);
    cr->fill();
  };
  // Painted back to front: full track, buffered part, then the opaque played part over both.
  trilha(w, 1, 1, 1, 0.22);
  trilha(w * m_.bufferedFraction(), 1, 1, 1, 0.32);
  trilha(w * m_.playedFraction(), 0xE5 / 255.0, 0x09 / 255.0, 0x14 / 255.0, 1);
  if (active_ > 0.001) {
    // The model places the thumb in unscaled pixels, hence the division by s going in and the
    // multiplication coming out.
    double d = SeekBarModel::kThumb * s, x = m_.thumbLeft(w / s) * s;
    cr->save();
    cr->arc(x + d / 2, y + 1 * s, d / 2 + 1.5 * s, 0, 2 * M_PI);
    cr->set_source_rgba(0, 0, 0, 0.35 * active_);
    cr->fill();
    cr->arc(x + d / 2, y, d / 2, 0, 2 * M_PI);
    cr->set_source_rgba(1, 1, 1, active_);
    cr->fill();
    cr->restore();
  }
  if (m_.active() && m_.hoverTime()) {
    double lw = SeekBarModel::kHoverLabel * s, lh = 22 * s;
    double lx = m_.hoverLabelLeft(w / s) * s;
    // Puts the label's lower edge on the top of the bar strip; at scale 1 and a height of 56, ly
    // is 8.
    double ly = get_allocated_height() - 26 * s - lh;
    cr->save();
    // The half-pixel inset keeps the 1 px outline inside the label's box.
    ui_kit::caminhoArredondado(cr, lx + 0.5, ly + 0.5, lw - 1, lh - 1, 6 * s);
    cr->set_source_rgba(0, 0, 0, 0.82);
    cr->fill_preserve();
    cr->set_source_rgba(1, 1, 1, 0.18);
    cr->set_line_width(1);
    cr->stroke();
    auto layout = create_pango_layout("");
    Pango::FontDescription fonte = get_style_context()->get_font();
    fonte.set_weight(Pango::WEIGHT_SEMIBOLD);
    fonte.set_absolute_size(12 * s * PANGO_SCALE);
    layout->set_font_description(fonte);
    // Tabular figures give the digits equal width, so the text does not shift as the time changes.
    layout->set_markup("<span font_features=\"tnum\">" + formatPlaybackTime(*m_.hoverTime()) + "</span>");
    int tw, tht;
    layout->get_pixel_size(tw, tht);
    cr->move_to(lx + (lw - tw) / 2, ly + (lh - tht) / 2);
    cr->set_source_rgba(1, 1, 1, 1);
    layout->show_in_cairo_context(cr);
    cr->restore();
  }
  return true;
}

}  // namespace narvo::playback
