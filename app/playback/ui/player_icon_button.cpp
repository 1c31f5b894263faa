/*
 * Draws a player icon button with an optional label and fades its colours between states. The base
 * area reports interaction changes to aplicar, which asks playerIconButtonLook for the target
 * colours and starts the ticker. Each tick mixes the colours and calls pintar, which restyles the
 * icon and label and queues a redraw for the background. Changing the highlight goes through the
 * same path.
 */
#include "app/playback/ui/player_icon_button.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/playback/ui/player_overlays.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::playback {

namespace {

using ui_kit::Cor;

// Channels are integers and need rounding: from 0 to 255 at t = 0.5 gives 127.5, stored as 128.
// Alpha stays a fraction.
Cor misturar(const Cor& a, const Cor& b, double t) {
  auto l = [t](double x, double y) { return x + (y - x) * t; };
  return Cor{int(std::lround(l(a.r, b.r))), int(std::lround(l(a.g, b.g))), int(std::lround(l(a.b, b.b))), l(a.alfa, b.alfa)};
}

}  // namespace

// For the foreground, disabled wins over highlighted and highlighted over hovered. The background
// ignores the highlight: pressed wins over hovered, and a disabled button has none.
PlayerIconButtonLook playerIconButtonLook(const ui_kit::EstadoDaInteracao& s, bool highlighted) {
  PlayerIconButtonLook l;
  if (!s.enabled) {
    l.foreground = ui_kit::branco(0.35);
  } else if (highlighted) {
    l.foreground = ui_kit::paleta::vermelhoDaMarca;
  } else if (s.hovered) {
    l.foreground = ui_kit::branco(1);
  } else {
    l.foreground = ui_kit::branco(0.86);
  }
  if (s.enabled && s.pressed) {
    l.background = ui_kit::branco(0.16);
  } else if (s.enabled && s.hovered) {
    l.background = ui_kit::branco(0.10);
  } else {
    l.background = ui_kit::branco(0);
  }
  return l;
}

// The base starts with empty options and gets the real ones below, built from o_. Without an
// action the button is disabled, takes no focus and sets no cursor.
PlayerIconButton::PlayerIconButton(PlayerIconButtonOptions options)
    : ui_kit::AreaInterativaDesktop(ui_kit::InteractiveAreaOptions{}), o_(std::move(options)) {
  ui_kit::InteractiveAreaOptions a;
  a.onTap = o_.action;
  a.enabled = bool(o_.action);
  a.tooltip = o_.tooltip;
  a.semanticLabel = o_.tooltip;
  a.cursor = o_.action ? std::optional<std::string>("pointer") : std::nullopt;
  definirOpcoes(a);
  set_can_focus(bool(o_.action));
  styleIcon(icone_, o_.icon, o_.iconSize);
  linha_.set_spacing(core::scaledPx(6));
  linha_.set_halign(Gtk::ALIGN_CENTER);
  linha_.pack_start(icone_, Gtk::PACK_SHRINK);
  // Keeps the show_all at the end from revealing an empty label; setLabel alone decides.
  rotulo_.set_no_show_all(true);
  linha_.pack_start(rotulo_, Gtk::PACK_SHRINK);
  add(linha_);
  set_size_request(core::scaledPx(40), core::scaledPx(40));
  set_valign(Gtk::ALIGN_CENTER);
  setLabel(o_.label);
  definirAnel(ui_kit::AnelDeFocoDesktop{8, 2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aplicar(e); });
  linha_.show_all();
}

void PlayerIconButton::setIcon(const std::string& icon, const std::string& tooltip) {
  o_.icon = icon;
  ui_kit::mostrarIcone(icone_, icon);
  if (tooltip != o_.tooltip) {
    o_.tooltip = tooltip;
    // Edits a copy of the current options, so the tap action, cursor and enabled state carry over.
    auto a = opcoes();
    a.tooltip = tooltip;
    a.semanticLabel = tooltip;
    definirOpcoes(a);
  }
}

void PlayerIconButton::setHighlighted(bool highlighted) {
  if (highlighted == o_.highlighted) return;
  o_.highlighted = highlighted;
  aplicar(estado());
}

void PlayerIconButton::setLabel(const std::string& label) {
  o_.label = label;
  rotulo_.set_text(label);
  rotulo_.set_visible(!label.empty());
  // Side margins come only with a label, so a button with just an icon keeps its square shape.
  linha_.set_margin_start(label.empty() ? 0 : core::scaledPx(10));
  linha_.set_margin_end(label.empty() ? 0 : core::scaledPx(10));
}

void PlayerIconButton::aplicar(const ui_kit::EstadoDaInteracao& e) {
  auto l = playerIconButtonLook(e, o_.highlighted);
  // The first state is taken over at once, so a new button does not fade in from default colours.
  if (primeiro_) {
    primeiro_ = false;
    frente_ = alvoFrente_ = l.foreground;
    fundo_ = alvoFundo_ = l.background;
    pintar();
    return;
  }
  // Compares with the targets, not the colours on screen, so a repeated state does not restart a
  // running fade.
  if (l.foreground == alvoFrente_ && l.background == alvoFundo_) return;
  // Fades from what is visible now, so a change in mid-fade does not jump.
  deFrente_ = frente_;
  deFundo_ = fundo_;
  alvoFrente_ = l.foreground;
  alvoFundo_ = l.background;
  tique_.start([this](gint64 us) {
    double t = std::min(1.0, us / 120000.0);
    frente_ = misturar(deFrente_, alvoFrente_, t);
    fundo_ = misturar(deFundo_, alvoFundo_, t);
    pintar();
    return t < 1.0;
  });
}

void PlayerIconButton::pintar() {
  ui_kit::estiloProprio(icone_, "color: " + frente_.css() + ";");
  ui_kit::estiloDoTexto(rotulo_, frente_, 12.5, 700);
  queue_draw();
}

bool PlayerIconButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (fundo_.alfa > 0.001) {
    cr->save();
    ui_kit::caminhoArredondado(cr, 0, 0, get_allocated_width(), get_allocated_height(), 8 * core::currentUiScale());
    ui_kit::definirCor(cr, fundo_, fundo_.alfa);
    cr->fill();
    cr->restore();
  }
  // Runs last so that the icon and label are drawn over the background.
  return ui_kit::AreaInterativaDesktop::on_draw(cr);
}

}  // namespace narvo::playback
