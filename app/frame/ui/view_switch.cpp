/*
 * Swaps the view held in a single grid cell, cross-fading when the switch is on screen and already
 * has a view. switchTo() moves the current view to outgoing_, attaches the new one over it and
 * lets the ticker drive both opacities. finish() is the common end of a swap, whether the fade
 * completed, was skipped, was overtaken by another swap or lost its screen.
 */
#include "app/frame/ui/view_switch.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include <algorithm>
#include <utility>

#include "app/frame/fluxo_de_inicio.hpp"
#include "app/ui_kit/transicao_da_imagem.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

namespace {
constexpr gint64 kSwitchUs = kDuracaoDaTrocaDoFluxoMs * 1000;
}  // namespace

ViewSwitch::ViewSwitch() {
  set_hexpand(true);
  set_vexpand(true);
  // A fade that cannot run (the view left the screen) ends at once.
  signal_unmap().connect([this] {
    ticker_.stop();
    finish();
  });
}

ViewSwitch::~ViewSwitch() { clearViews(); }

void ViewSwitch::clearViews() {
  ticker_.stop();
  if (outgoing_) remove(*outgoing_);
  if (incoming_) remove(*incoming_);
  outgoing_.reset();
  incoming_.reset();
}

void ViewSwitch::switchTo(std::string key, std::unique_ptr<Gtk::Widget> view) {
  if (!view) view = std::make_unique<Gtk::Box>();
  // Read before incoming_ is moved from: the first view, or a swap while unmapped, appears at
  // once.
  const bool animate = incoming_ && get_mapped();
  key_ = std::move(key);
  ticker_.stop();
  // Completes a fade still in progress, so the grid never holds more than two views.
  finish();
  outgoing_ = std::move(incoming_);
  incoming_ = std::move(view);
  incoming_->set_hexpand(true);
  incoming_->set_vexpand(true);
  attach(*incoming_, 0, 0, 1, 1);
  incoming_->show();
  if (!animate || !outgoing_) {
    finish();
    return;
  }
  incoming_->set_opacity(0);
  ticker_.start([this](gint64 us) {
    const double t = std::clamp(double(us) / double(kSwitchUs), 0.0, 1.0);
    if (incoming_) incoming_->set_opacity(ui_kit::curvaDeSaida.transformar(t));
    // Linear: a quarter of the way through, t is 0.25 and the old view is at 0.75.
    if (outgoing_) outgoing_->set_opacity(1.0 - t);
    if (t >= 1.0) finish();
    return t < 1.0;
  });
}

void ViewSwitch::finish() {
  if (outgoing_) {
    remove(*outgoing_);
    // The empty callback exists for its capture, which frees the view when the idle source is
    // dropped. It is a shared_ptr because the slot must be copyable, which a unique_ptr capture
    // would prevent.
    Glib::signal_idle().connect_once([view = std::shared_ptr<Gtk::Widget>(std::move(outgoing_))] {},
                                     ui_kit::kAfterEventPriority);
  }
  if (incoming_) incoming_->set_opacity(1.0);
}

}  // namespace narvo::frame
