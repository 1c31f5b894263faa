/*
 * Draws an on/off switch and glides it between its two states. position_, from 0 for off to 1 for
 * on, drives both the thumb's place and the track's colour. A tap only reports the wanted value
 * through onChanged_; value_ changes in setValue(), so the switch moves only when its owner calls
 * that.
 */
#include "app/settings/ui/settings_switch.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

namespace {

ui_kit::InteractiveAreaOptions switchAreaOptions(std::string label, std::function<void()> tap) {
  ui_kit::InteractiveAreaOptions a;
  a.onTap = std::move(tap);
  a.semanticLabel = std::move(label);
  return a;
}

}  // namespace

// The tap lambda is made before value_ and onChanged_ are initialised; that works because it reads
// them when a tap comes, not while the base is being built.
SettingsSwitch::SettingsSwitch(bool value, std::function<void(bool)> onChanged, std::string label)
    : ui_kit::AreaInterativaDesktop(switchAreaOptions(std::move(label), [this] {
        if (onChanged_) onChanged_(!value_);
      })),
      value_(value),
      onChanged_(std::move(onChanged)),
      position_(value ? 1.0 : 0.0) {
  get_style_context()->add_class("interruptor-de-configuracoes");
  if (auto acc = get_accessible()) acc->set_role(Atk::ROLE_TOGGLE_BUTTON);
  drawing_.set_size_request(scaledPx(44), scaledPx(26));
  drawing_.signal_draw().connect(sigc::mem_fun(*this, &SettingsSwitch::drawSwitch));
  add(drawing_);
  // The drawing area has a window of its own: clicks on it must reach this box.
  set_above_child(true);
  set_valign(Gtk::ALIGN_CENTER);
  definirAnel(ui_kit::AnelDeFocoDesktop{13, 2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao&) { drawing_.queue_draw(); });
  show_all();
}

void SettingsSwitch::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  const double target = value ? 1.0 : 0.0;
  // Unmapped, the switch jumps to the end state; the ticker is stopped first so an earlier glide
  // cannot overwrite position_.
  if (!get_mapped()) {
    ticker_.stop();
    position_ = target;
    drawing_.queue_draw();
    return;
  }
  // Starts from where the thumb is now, so a change back at 0.4 returns from 0.4 instead of
  // jumping to an end.
  const double from = position_;
  ticker_.start([this, from, target](gint64 elapsed) {
    const double t = double(elapsed) / kDuracaoDosBlocosUs;
    position_ = deslizar(from, target, t);
    drawing_.queue_draw();
    return t < 1;
  });
}

bool SettingsSwitch::drawSwitch(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = drawing_.get_allocated_width();
  const double h = drawing_.get_allocated_height();
  const auto e = estado();
  // The track blends from faint grey to brand red as the thumb travels.
  const ui_kit::Cor off = ui_kit::branco(e.hovered ? 0.26 : 0.18);
  const ui_kit::Cor& on = pal::vermelhoDaMarca;
  const double p = position_;
  // Each channel is mixed linearly by p, and so is the opacity: from 0.18 at rest, p = 0.5 gives
  // 0.59 and p = 1 a solid track.
  ui_kit::Cor track{int(off.r + (on.r - off.r) * p), int(off.g + (on.g - off.g) * p),
                     int(off.b + (on.b - off.b) * p), off.alfa + (1 - off.alfa) * p};
  ui_kit::caminhoArredondado(cr, 0, 0, w, h, h / 2);
  ui_kit::definirCor(cr, track, track.alfa);
  cr->fill();
  const double margin = std::max(2.0, h * 0.1);
  const double radius = h / 2 - margin;
  // The thumb's centre keeps margin plus radius from either end. At 44 x 26 the margin is 2.6 and
  // the radius 10.4, so x runs from 13 to 31.
  const double x = margin + radius + (w - 2 * (margin + radius)) * p;
  cr->arc(x, h / 2, radius, 0, 2 * M_PI);
  ui_kit::definirCor(cr, ui_kit::branco(1), 1);
  cr->fill();
  return true;
}

}  // namespace narvo::settings
