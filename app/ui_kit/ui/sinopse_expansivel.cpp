#include "app/ui_kit/ui/sinopse_expansivel.hpp"

#include <glibmm/main.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/pecas_de_formulario.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::ui_kit {

namespace {
Glib::RefPtr<Pango::Layout> layoutNaLargura(const Gtk::Label& texto, int largura) {
  auto layout = const_cast<Gtk::Label&>(texto).get_layout()->copy();
  layout->set_width(std::max(1, largura) * PANGO_SCALE);
  layout->set_height(-1);
  return layout;
}
}  // namespace

LineClip::LineClip(Gtk::Label& texto) : texto_(texto) {
  set_has_window(false);
  add(texto_);
}

LineClip::~LineClip() { pararAnimacao(); }

int LineClip::linhasNaLargura(int largura) const { return layoutNaLargura(texto_, largura)->get_line_count(); }

int LineClip::alturaDasLinhas(int linhas, int largura) const {
  auto layout = layoutNaLargura(texto_, largura);
  auto it = layout->get_iter();
  int y0 = 0, y1 = 0, n = 0;
  do {
    it.get_line_yrange(y0, y1);
    if (++n >= linhas) break;
  } while (it.next_line());
  return static_cast<int>(std::ceil(static_cast<double>(y1) / PANGO_SCALE));
}

int LineClip::alturaAlvo(int largura) const {
  int minimo = 0, natural = 0;
  texto_.get_preferred_height_for_width(largura, minimo, natural);
  if (!limite_ || linhasNaLargura(largura) <= *limite_) return natural;
  return std::min(natural, alturaDasLinhas(*limite_, largura));
}

Gtk::SizeRequestMode LineClip::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void LineClip::get_preferred_width_vfunc(int& minimo, int& natural) const {
  texto_.get_preferred_width(minimo, natural);
}

void LineClip::get_preferred_height_for_width_vfunc(int largura, int& minimo, int& natural) const {
  const int alvo = alturaAlvo(largura);
  const double t = curvaDaRolagem.transformar(progresso_);
  minimo = natural = static_cast<int>(std::lround(alturaInicial_ + (alvo - alturaInicial_) * t));
}

void LineClip::get_preferred_height_vfunc(int& minimo, int& natural) const {
  int mw = 0, nw = 0;
  get_preferred_width_vfunc(mw, nw);
  get_preferred_height_for_width_vfunc(nw, minimo, natural);
}

void LineClip::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  int minimo = 0, natural = 0;
  texto_.get_preferred_height_for_width(a.get_width(), minimo, natural);
  // The child keeps its full height, anchored at the top-left; what exceeds the box is clipped.
  Gtk::Allocation filho(a.get_x(), a.get_y(), a.get_width(), std::max(natural, 1));
  texto_.size_allocate(filho);
  if (aoMedir_) aoMedir_(linhasNaLargura(a.get_width()));
}

bool LineClip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
  cr->clip();
  return Gtk::Bin::on_draw(cr);
}

void LineClip::definirLimite(std::optional<int> limite, bool animar) {
  if (limite == limite_) return;
  pararAnimacao();
  alturaInicial_ = get_allocated_height();
  limite_ = limite;
  if (!animar || !get_mapped()) {
    progresso_ = 1.0;
    queue_resize();
    return;
  }
  progresso_ = 0.0;
  tique_.iniciar([this](gint64 decorrido) {
    progresso_ = std::clamp(double(decorrido) / kDuracaoDaSinopseUs, 0.0, 1.0);
    queue_resize();
    return progresso_ < 1.0;
  });
  queue_resize();
}

void LineClip::pararAnimacao() {
  if (!tique_.ativo()) return;
  tique_.parar();
  progresso_ = 1.0;
}

SinopseExpansivel::SinopseExpansivel(std::string texto) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("nv-sinopse");
  texto_.get_style_context()->add_class("texto");
  texto_.set_line_wrap(true);
  texto_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  texto_.set_xalign(0);
  texto_.set_yalign(0);
  texto_.set_text(texto);
  definirAlturaDaLinha(texto_, 1.6);
  recorte_.definirLimite(kLinhasDaSinopseRecolhida, false);
  recorte_.aoMedir([this](int linhas) { aoMedir(linhas); });
  pack_start(recorte_, Gtk::PACK_SHRINK);

  alternador_.get_style_context()->add_class("nv-sinopse-alternar");
  alternador_.set_halign(Gtk::ALIGN_START);
  alternador_.definirAnel(AnelDeFocoDesktop{4, 2, 2});
  alternador_.add(rotuloDoAlternador_);
  rotuloDoAlternador_.show();
  alternador_.set_no_show_all(true);
  pack_start(alternador_, Gtk::PACK_SHRINK);
  atualizarRotulo();
  show_all_children();
}

void SinopseExpansivel::definirTexto(const std::string& texto) {
  texto_.set_text(texto);
  queue_resize();
}

void SinopseExpansivel::alternar() {
  expandida_ = !expandida_;
  recorte_.definirLimite(expandida_ ? std::nullopt : std::optional<int>(kLinhasDaSinopseRecolhida), true);
  atualizarRotulo();
}

void SinopseExpansivel::atualizarRotulo() {
  auto t = l10n::currentLocalizations();
  const std::string rotulo = expandida_ ? l10n::localizedOr(t, &l10n::GeneratedMessages::collapseAction, "Recolher") : l10n::localizedOr(t, &l10n::GeneratedMessages::moreAction, "Mais");
  rotuloDoAlternador_.set_text(rotulo);
  InteractiveAreaOptions opcoes;
  opcoes.onTap = [this] { alternar(); };
  opcoes.semanticLabel = rotulo;
  opcoes.cursor = "pointer";
  alternador_.definirOpcoes(std::move(opcoes));
}

// Runs inside the allocation: the toggle's visibility changes on the next idle pass, which
// lays the block out again.
void SinopseExpansivel::aoMedir(int linhas) {
  const bool transborda = linhas > kLinhasDaSinopseRecolhida;
  if (transborda == transborda_) return;
  transborda_ = transborda;
  // Ahead of redraws, which a playing video or a running animation keeps queuing.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &SinopseExpansivel::aplicarAlternador), Glib::PRIORITY_HIGH_IDLE);
}

void SinopseExpansivel::aplicarAlternador() { alternador_.set_visible(transborda_); }

std::string cssDeSinopseExpansivel(double zoom) {
  std::string css;
  css += ".nv-sinopse label.texto { font-size: " + cssPxDeTexto(14.5, zoom) + "; color: #D7D7DE; }\n";
  css += ".nv-sinopse-alternar { margin-top: " + cssPx(4, zoom) + "; }\n";
  css += ".nv-sinopse-alternar label { font-size: " + cssPxDeTexto(13, zoom) + "; font-weight: 700; color: #B4B4BD; " +
         "transition: color 120ms linear; }\n";
  css += ".nv-sinopse-alternar.hover label, .nv-sinopse-alternar.foco label { color: #FFFFFF; }\n";
  return css;
}

}  // namespace narvo::ui_kit
