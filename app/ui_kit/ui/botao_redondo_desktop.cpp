/*
 * Draws a circular button by hand and animates its size on hover. The interaction callback starts
 * a ticker that moves escala_ and asks for redraws; desenhar applies that scale to both the circle
 * and the icon. Colours are worked out at each draw from the options and the hover state, so the
 * setters only store a value and queue a redraw.
 */
#include "app/ui_kit/ui/botao_redondo_desktop.hpp"

#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/faces_dos_icones.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::ui_kit {

BotaoRedondoDesktop::BotaoRedondoDesktop(RoundButtonOptions opcoes) : b_(std::move(opcoes)) {
  // Room for the grown circle.
  int lado = core::scaledPx(b_.diameter * 1.1);
  desenho_.set_size_request(lado, lado);
  desenho_.signal_draw().connect(sigc::mem_fun(*this, &BotaoRedondoDesktop::desenhar), false);
  add(desenho_);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  InteractiveAreaOptions o;
  o.onTap = b_.onTap;
  definirOpcoes(std::move(o));
  AnelDeFocoDesktop anel{0, 2, 2};
  anel.circular = true;
  definirAnel(anel);
  definirConstrutor([this](const EstadoDaInteracao& e) {
    // While unmapped there is nothing to animate, so the scale goes straight to its end value.
    if (!get_mapped()) {
      tiqueDaEscala_.stop();
      escala_ = e.hovered ? 1.1 : 1.0;
      return;
    }
    // A reversal mid-way starts from the scale shown now.
    const double inicial = escala_;
    tiqueDaEscala_.start([this, inicial](gint64 decorrido) {
      double alvo = estado().hovered ? 1.1 : 1.0;
      double t = std::min(1.0, decorrido / 120000.0);
      // Linear over 120 ms: leaving at 1.05 gives 1.025 after 60 ms and 1.0 at the end.
      escala_ = inicial + (alvo - inicial) * t;
      desenho_.queue_draw();
      return t < 1;
    });
  });
  show_all();
}

void BotaoRedondoDesktop::definirCorDoIcone(std::optional<Cor> cor) {
  b_.iconColor = cor;
  desenho_.queue_draw();
}

void BotaoRedondoDesktop::definirIcone(const std::string& icone) {
  if (icone == b_.icon) return;
  b_.icon = icone;
  desenho_.queue_draw();
}

bool BotaoRedondoDesktop::desenhar(const Cairo::RefPtr<Cairo::Context>& cr) {
  Cor* corDada = b_.iconColor ? &*b_.iconColor : nullptr;
  auto a = aparenciaDoBotaoRedondo(b_.light, estado().hovered, corDada);
  double w = desenho_.get_allocated_width(), h = desenho_.get_allocated_height();
  // A diameter of 52 gives a radius of 26 at rest and 28.6 when grown, before zoom, which the 1.1
  // in the requested size leaves room for.
  double r = core::scaled(b_.diameter) / 2 * escala_;
  cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
  definirCor(cr, a.background, a.background.alfa);
  cr->fill_preserve();
  if (a.hasBorder) {
    cr->set_source_rgba(1, 1, 1, a.border.alfa);
    cr->set_line_width(core::scaled(1));
    cr->stroke();
  } else {
    // The fill kept the arc for the border; with no border it must be dropped, or it would stay in
    // the current path.
    cr->begin_new_path();
  }
  const ResolvedIcon icone = resolverIcone(b_.icon);
  auto layout = desenho_.create_pango_layout(icone.ligadura);
  Pango::FontDescription fd(familiaDaFace(icone.face));
  // Pango takes absolute sizes in units of 1/PANGO_SCALE. With escala_ the icon grows along with
  // its circle: 32 becomes 35.2 at 1.1.
  fd.set_absolute_size(core::scaled(b_.iconSize) * escala_ * PANGO_SCALE);
  layout->set_font_description(fd);
  int lw = 0, lh = 0;
  layout->get_pixel_size(lw, lh);
  definirCor(cr, a.icon, a.icon.alfa);
  cr->move_to((w - lw) / 2, (h - lh) / 2);
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace narvo::ui_kit
