/*
 * Replaces the jump of a mouse wheel step with a glide. aoRolar sees each scroll event before the
 * window does and turns wheel steps into logical pixels, rolar feeds them to posicao_, and a tick
 * callback writes the moving offset to the adjustment until the glide ends. posicao_ works in
 * logical pixels and the adjustment in scaled ones, so each crossing multiplies or divides by the
 * current scale. Changes to the adjustment from elsewhere are reported back to posicao_.
 */
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"

#include <gtkmm/adjustment.h>

#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::ui_kit {

RolagemSuaveDesktop::RolagemSuaveDesktop(Gtk::ScrolledWindow& janela, Gtk::Orientation orientacao, double fator)
    : janela_(janela), orientacao_(orientacao), posicao_(fator) {
  janela_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  // Connected ahead of the default handler (false), so returning true from aoRolar stops the
  // window's own scrolling.
  rolagem_ = janela_.signal_scroll_event().connect(sigc::mem_fun(*this, &RolagemSuaveDesktop::aoRolar), false);
  valor_ = ajuste()->signal_value_changed().connect([this] {
    double v = ajuste()->get_value();
    // A value within half a pixel of the last one written here counts as our own frame and must
    // not interrupt the glide.
    if (std::abs(v - ultimoDefinido_) < 0.5) return;
    // Someone else moved the list: the next step starts from where it is now.
    posicao_.outraAtividade(v / core::currentUiScale());
  });
}

RolagemSuaveDesktop::~RolagemSuaveDesktop() {
  rolagem_.disconnect();
  valor_.disconnect();
  // The callback captures this, so it may not outlive the object.
  if (tick_ && janela_.gobj()) janela_.remove_tick_callback(tick_);
}

Glib::RefPtr<Gtk::Adjustment> RolagemSuaveDesktop::ajuste() const {
  return orientacao_ == Gtk::ORIENTATION_VERTICAL ? janela_.get_vadjustment() : janela_.get_hadjustment();
}

void RolagemSuaveDesktop::sincronizarExtensao() {
  auto a = ajuste();
  double s = core::currentUiScale();
  posicao_.definirExtensao(a->get_lower() / s, (a->get_upper() - a->get_page_size()) / s);
  if (!posicao_.animando()) posicao_.outraAtividade(a->get_value() / s);
}

void RolagemSuaveDesktop::rolar(double delta) {
  if (!posicao_.animando()) {
    // Keeps the step counter's meaning: the extents and offset as the list is now.
    auto a = ajuste();
    double s = core::currentUiScale();
    // The furthest offset is upper minus one page: 2000 - 600 = 1400 in the adjustment, or 700
    // logical px at scale 2.
    posicao_.definirExtensao(a->get_lower() / s, (a->get_upper() - a->get_page_size()) / s);
    if (std::abs(a->get_value() / s - posicao_.deslocamento()) > 0.5) posicao_.outraAtividade(a->get_value() / s);
  }
  posicao_.passoDaRoda(delta, g_get_monotonic_time());
  // One callback serves the whole glide: a step that arrives meanwhile only changes posicao_,
  // which the next frame reads.
  if (!posicao_.animando() || tick_) return;
  tick_ = janela_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    double v = posicao_.avancar(g_get_monotonic_time()) * core::currentUiScale();
    // Set before set_value, which emits value_changed synchronously and compares against it.
    ultimoDefinido_ = v;
    ajuste()->set_value(v);
    if (posicao_.animando()) return true;
    // Returning false removes the callback, so the id is cleared to let the next step add a new
    // one.
    tick_ = 0;
    return false;
  });
}

namespace {
// Hands a scroll event to the nearest scrolled window above `de`; false when there is none.
bool rolagemSuaveParaCima(Gtk::Widget& de, GdkEventScroll* ev) {
  for (Gtk::Widget* w = de.get_parent(); w; w = w->get_parent())
    if (dynamic_cast<Gtk::ScrolledWindow*>(w)) return gtk_widget_event(w->gobj(), reinterpret_cast<GdkEvent*>(ev));
  return false;
}
}  // namespace

// Returns true when the event has been dealt with and false to leave it to the window's default
// scrolling.
bool RolagemSuaveDesktop::aoRolar(GdkEventScroll* ev) {
  double delta = 0;
  bool vertical = orientacao_ == Gtk::ORIENTATION_VERTICAL;
  if (!vertical && rodaVerticalParaAPagina_ && !(ev->state & GDK_SHIFT_MASK)) {
    double dx = 0, dy = 0;
    const bool passo = ev->direction == GDK_SCROLL_UP || ev->direction == GDK_SCROLL_DOWN;
    // Smooth events qualify only when purely vertical; any sideways part keeps the event with the
    // row.
    const bool suave = ev->direction == GDK_SCROLL_SMOOTH &&
                       gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(ev), &dx, &dy) && dx == 0 && dy != 0;
    if (passo || suave) {
      // The page takes it; the row's own window must not turn it sideways.
      rolagemSuaveParaCima(janela_, ev);
      return true;
    }
  }
  switch (ev->direction) {
    case GDK_SCROLL_UP: delta = vertical ? -passoDaRoda : 0; break;
    case GDK_SCROLL_DOWN: delta = vertical ? passoDaRoda : 0; break;
    case GDK_SCROLL_LEFT: delta = vertical ? 0 : -passoDaRoda; break;
    case GDK_SCROLL_RIGHT: delta = vertical ? 0 : passoDaRoda; break;
    case GDK_SCROLL_SMOOTH: {
      // Touchpads send fine deltas and scroll directly.
      double dx = 0, dy = 0;
      gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(ev), &dx, &dy);
      // A stop event only marks the end of a gesture, so the window gets it.
      if (ev->is_stop) return false;
      // A vertical wheel over a horizontal row moves the row.
      double d = vertical ? dy : (dx != 0 ? dx : dy);
      if (gdk_device_get_source(gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(ev))) != GDK_SOURCE_MOUSE)
        return false;
      // Deltas count in notches: 0.5 moves 50 logical px.
      delta = d * passoDaRoda;
      break;
    }
  }
  // Reached with Shift held or with the page option off: a vertical notch then moves the row, up
  // giving -100 and down 100.
  if (!vertical && delta == 0 && (ev->direction == GDK_SCROLL_UP || ev->direction == GDK_SCROLL_DOWN))
    delta = ev->direction == GDK_SCROLL_UP ? -passoDaRoda : passoDaRoda;
  // For example, a sideways notch over a vertical list.
  if (delta == 0) return false;
  rolar(delta);
  return true;
}

}  // namespace narvo::ui_kit
