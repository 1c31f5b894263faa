/*
 * Draws the password checklist and keeps it in step with the typed text. The meter turns a
 * password into five flags through regrasCumpridas and hands flag i to the circle and label of row
 * i, so those flags and the list from regrasDaSenha must share one order. Each circle remembers
 * its own flag, which is also how the meter knows what changed between two passwords. A circle's
 * drawing depends only on progresso_, which either jumps to its end or is moved there by the frame
 * ticker.
 */
#include "app/account/ui/medidor_de_forca_da_senha.hpp"

#include <algorithm>
#include <cmath>

#include "app/account/dialogos_de_conta.hpp"
#include "app/account/input_rules.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::account {

using M = l10n::GeneratedMessages;

using ui_kit::Cor;
using ui_kit::hex;

namespace {
constexpr Cor kTextoCumprido = hex(0xF5F5F7);
constexpr Cor kTextoPendente = hex(0x9A9AA5);
}  // namespace

MedidorDeForcaDaSenha::MedidorDeForcaDaSenha(const std::string& senha)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(8)) {
  set_name("medidor_de_forca_da_senha");
  set_app_paintable(true);
  set_margin_top(core::scaledPx(2));
  const l10n::AppLocalizationsPtr textos = l10n::currentLocalizations();
  auto* titulo = ui_kit::rotuloComEstilo(
      l10n::localizedOr(textos, &M::passwordRequirementsTitle, "Requisitos da senha"), hex(0x9A9AA5), 12, 600);
  titulo->set_margin_start(core::scaledPx(14));
  titulo->set_margin_top(core::scaledPx(12));
  titulo->set_margin_end(core::scaledPx(14));
  pack_start(*titulo, Gtk::PACK_SHRINK);
  const auto& regras = regrasDaSenha();
  // The list must hold exactly five rules: both arrays have five slots, and the loops over the
  // flags use every slot without a null check.
  for (std::size_t i = 0; i < regras.size(); ++i) {
    auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
    linha->set_margin_start(core::scaledPx(14));
    linha->set_margin_end(core::scaledPx(14));
    // Only the last row carries the bottom padding, which mirrors the 12 above the title.
    if (i + 1 == regras.size()) linha->set_margin_bottom(core::scaledPx(12));
    circulos_[i] = Gtk::manage(new CirculoDaRegra());
    circulos_[i]->set_valign(Gtk::ALIGN_CENTER);
    linha->pack_start(*circulos_[i], Gtk::PACK_SHRINK);
    textos_[i] = Gtk::manage(new Gtk::Label(regras[i].texto(textos.get())));
    textos_[i]->set_xalign(0);
    linha->pack_start(*textos_[i], true, true);
    pack_start(*linha, Gtk::PACK_SHRINK);
  }
  show_all();
  // The first state is drawn without animation.
  std::array<bool, 5> cumpridas = regrasCumpridas(senha);
  // Labels are styled for both outcomes since they have no colour yet, while an unmet circle
  // already starts at 0 and its call returns early.
  for (std::size_t i = 0; i < 5; ++i) {
    circulos_[i]->definirCumprida(cumpridas[i], false);
    ui_kit::estiloDoTexto(*textos_[i], cumpridas[i] ? kTextoCumprido : kTextoPendente, 12.5);
  }
}

void MedidorDeForcaDaSenha::definirSenha(const std::string& senha) {
  std::array<bool, 5> cumpridas = regrasCumpridas(senha);
  for (std::size_t i = 0; i < 5; ++i) {
    // The circle's flag is the previous state, so a keystroke that flips one rule restyles one
    // label and starts one fade.
    if (circulos_[i]->cumprida() == cumpridas[i]) continue;
    circulos_[i]->definirCumprida(cumpridas[i]);
    ui_kit::estiloDoTexto(*textos_[i], cumpridas[i] ? kTextoCumprido : kTextoPendente, 12.5);
  }
}

bool MedidorDeForcaDaSenha::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double w = get_allocated_width(), h = get_allocated_height(), l = core::scaled(1);
  // A stroke straddles its path, so the path is inset by half a line: with l = 1 it runs from 0.5
  // to w - 0.5 and the border fills whole pixels.
  ui_kit::caminhoArredondado(cr, l / 2, l / 2, w - l, h - l, core::scaled(10));
  ui_kit::definirCor(cr, hex(0xFFFFFF), 0.04);
  cr->fill_preserve();
  ui_kit::definirCor(cr, hex(0xFFFFFF), 0.08);
  cr->set_line_width(l);
  cr->stroke();
  // The children come last so that the translucent panel lies beneath them.
  return Gtk::Box::on_draw(cr);
}

using ui_kit::Cor;
using ui_kit::hex;

namespace {
constexpr Cor kVerdeDaRegra = hex(0x34C759);
constexpr gint64 kDuracaoDoCirculoUs = 120000;
}  // namespace

CirculoDaRegra::CirculoDaRegra() { set_size_request(core::scaledPx(16), core::scaledPx(16)); }

void CirculoDaRegra::definirCumprida(bool cumprida, bool animar) {
  if (cumprida == cumprida_) return;
  cumprida_ = cumprida;
  if (!animar) {
    // A fade still running would overwrite the value set on the next line.
    tique_.stop();
    progresso_ = cumprida ? 1.0 : 0.0;
    queue_draw();
    return;
  }
  // Starting from the value drawn now avoids a jump when a fade is reversed: from 0.5 towards 0,
  // 60 ms give t = 0.5 and a progress of 0.25.
  de_ = progresso_;
  double alvo = cumprida ? 1.0 : 0.0;
  tique_.start([this, alvo](gint64 decorrido) {
    double t = std::min(1.0, double(decorrido) / kDuracaoDoCirculoUs);
    progresso_ = de_ + (alvo - de_) * t;
    queue_draw();
    return t < 1.0;
  });
}

bool CirculoDaRegra::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double lado = std::min(get_allocated_width(), get_allocated_height());
  // The radius gives up half of the 1.4 line, which keeps the ring's outer edge inside the widget.
  double c = lado / 2, raio = lado / 2 - core::scaled(0.7);
  // Not met: a 1.4 px ring of white at 18 %.
  if (progresso_ < 1) {
    cr->arc(c, c, raio, 0, 2 * M_PI);
    ui_kit::definirCor(cr, hex(0xFFFFFF), 0.18 * (1 - progresso_));
    cr->set_line_width(core::scaled(1.4));
    cr->stroke();
  }
  // Both layers show during a fade: at 0.25 the ring has an alpha of 0.135 and the disc 0.25.
  if (progresso_ > 0) {
    cr->arc(c, c, lado / 2, 0, 2 * M_PI);
    ui_kit::definirCor(cr, kVerdeDaRegra, progresso_);
    cr->fill();
    // The dark check mark, about 11 px wide.
    double m = core::scaled(11) / 11.0;
    cr->move_to(c - 4.2 * m, c + 0.2 * m);
    cr->line_to(c - 1.3 * m, c + 3.0 * m);
    cr->line_to(c + 4.4 * m, c - 3.0 * m);
    ui_kit::definirCor(cr, hex(0x0B0B0D), progresso_);
    cr->set_line_width(core::scaled(1.8));
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->stroke();
  }
  return true;
}

}  // namespace narvo::account
