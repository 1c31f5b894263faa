#include "app/frame/ui/moldura_da_marca.hpp"

#include <cairomm/context.h>

#include <algorithm>
#include <cmath>

namespace narvo::frame {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

MolduraDaMarca::MolduraDaMarca(Gtk::Widget* conteudo, bool anel)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), coluna_(Gtk::ORIENTATION_VERTICAL), bloco_(anel),
      area_(Gtk::ORIENTATION_VERTICAL), anel_(anel) {
  set_name("moldura-da-marca");
  if (anel) get_style_context()->add_class("com-anel");
  set_app_paintable(true);
  coluna_.set_halign(Gtk::ALIGN_CENTER);
  coluna_.set_valign(Gtk::ALIGN_CENTER);
  area_.set_name("area-da-moldura");
  if (conteudo) {
    conteudo->set_halign(Gtk::ALIGN_CENTER);
    conteudo->set_valign(Gtk::ALIGN_START);
    area_.pack_start(*Gtk::manage(conteudo), Gtk::PACK_SHRINK);
  }
  coluna_.pack_start(bloco_, Gtk::PACK_SHRINK);
  coluna_.pack_start(area_, Gtk::PACK_SHRINK);
  pack_start(coluna_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
}

bool MolduraDaMarca::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int w = get_allocated_width(), h = get_allocated_height();
  Fundo chave{w, h};
  LogoCircular& logo = bloco_.logo();
  int lx = 0, ly = 0;
  if (logo.get_mapped() && logo.translate_coordinates(*this, 0, 0, lx, ly))
    chave.logo = {lx, ly, logo.get_allocated_width(), logo.get_allocated_height()};
  // The splash fades in and the ring turns, so the whole frame is painted again many times; on X
  // the gradients are computed by the display server on each paint. They are drawn once per
  // size into a surface like the window's, and each frame copies it. One drawing serves every
  // frame: the start-up shows a new splash once the services are up, at the same size, and
  // drawing its gradients again would keep the display server busy while the sign-in waits.
  // Never freed: the surface belongs to the display connection, which ends with the process.
  static auto* fundo = new ui_kit::CachedDrawing;
  static auto* chaveDoFundo = new Fundo;
  if (!(chave == *chaveDoFundo) || fundo->stale(cr, w, h)) {
    fundo->draw(cr, w, h, CAIRO_CONTENT_COLOR, [&](const Cairo::RefPtr<Cairo::Context>& c) { pintarFundo(c, chave); });
    *chaveDoFundo = chave;
  }
  fundo->paint(cr);
  return Gtk::Box::on_draw(cr);
}

void MolduraDaMarca::pintarFundo(const Cairo::RefPtr<Cairo::Context>& cr, const Fundo& f) {
  const double w = f.largura, h = f.altura;
  // A quarter of the half-height above the middle; the radius is relative to the shorter side.
  const double cx = w / 2, cy = h / 2 - 0.25 * h / 2;
  const double raio = 1.15 * std::min(w, h);
  auto fundo = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, raio);
  fundo->add_color_stop_rgb(0, 0x16 / 255.0, 0x09 / 255.0, 0x0B / 255.0);
  fundo->add_color_stop_rgb(1, 0x0B / 255.0, 0x0B / 255.0, 0x0D / 255.0);
  fundo->set_extend(Cairo::EXTEND_PAD);
  cr->set_source(fundo);
  cr->paint();

  // The logo's accent glow: a blurred disc 4 % larger than the logo, 45 % of its size soft.
  if (!f.logo) return;
  const auto [lx, ly, lw, lh] = *f.logo;
  const double lado = std::min(lw, lh);
  const double gx = lx + lw / 2.0, gy = ly + lh / 2.0;
  const double borda = lado / 2 + 0.04 * lado, desfoque = 0.45 * lado;
  auto brilho = Cairo::RadialGradient::create(gx, gy, 0, gx, gy, borda + desfoque);
  const double a = 0.16;
  brilho->add_color_stop_rgba(0, 0xE5 / 255.0, 0x09 / 255.0, 0x14 / 255.0, a);
  brilho->add_color_stop_rgba(std::max(0.0, (borda - desfoque / 2) / (borda + desfoque)), 0xE5 / 255.0,
                              0x09 / 255.0, 0x14 / 255.0, a);
  brilho->add_color_stop_rgba(borda / (borda + desfoque), 0xE5 / 255.0, 0x09 / 255.0, 0x14 / 255.0, a / 2);
  brilho->add_color_stop_rgba(1, 0xE5 / 255.0, 0x09 / 255.0, 0x14 / 255.0, 0);
  cr->set_source(brilho);
  cr->arc(gx, gy, borda + desfoque, 0, 2 * kPi);
  cr->fill();
}

BlocoDaMarca::BlocoDaMarca(bool anel) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), logo_(112, anel) {
  set_name("bloco-da-marca");
  logo_.set_halign(Gtk::ALIGN_CENTER);
  marca_.set_name("marca-narvo");
  marca_.set_text("NARVO");
  subtitulo_.set_name("marca-player");
  subtitulo_.set_text("PLAYER");
  pack_start(logo_, Gtk::PACK_SHRINK);
  pack_start(marca_, Gtk::PACK_SHRINK);
  pack_start(subtitulo_, Gtk::PACK_SHRINK);
}

}  // namespace narvo::frame
