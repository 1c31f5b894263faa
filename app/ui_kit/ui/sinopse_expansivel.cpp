/*
 * Shows a text clipped to a few lines, with a toggle under it that lifts the limit and puts it
 * back. The clip reports its line count to aoMedir, which decides whether the toggle is needed and
 * leaves showing it to a later idle pass. A tap runs alternar, which flips the state, resets the
 * limit and renews the toggle's wording.
 */
#include "app/ui_kit/ui/sinopse_expansivel.hpp"

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/ui/pecas_de_formulario.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::ui_kit {

SinopseExpansivel::SinopseExpansivel(std::string texto) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("nv-sinopse");
  texto_.get_style_context()->add_class("texto");
  texto_.set_line_wrap(true);
  texto_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  texto_.set_xalign(0);
  texto_.set_yalign(0);
  texto_.set_text(texto);
  definirAlturaDaLinha(texto_, 1.6);
  recorte_.setLimit(kLinhasDaSinopseRecolhida, false);
  recorte_.onMeasured([this](int linhas) { aoMedir(linhas); });
  pack_start(recorte_, Gtk::PACK_SHRINK);

  alternador_.get_style_context()->add_class("nv-sinopse-alternar");
  alternador_.set_halign(Gtk::ALIGN_START);
  alternador_.definirAnel(AnelDeFocoDesktop{4, 2, 2});
  alternador_.add(rotuloDoAlternador_);
  rotuloDoAlternador_.show();
  // Keeps show_all calls from revealing the toggle before a measurement asks for it. They skip its
  // child too, which is why the label is shown by itself above.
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
  recorte_.setLimit(expandida_ ? std::nullopt : std::optional<int>(kLinhasDaSinopseRecolhida), true);
  atualizarRotulo();
}

// The same words serve as visible text and semantic label, so both are renewed together after each
// flip.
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
  // Only a change schedules a pass: the layout that showing the toggle causes reports again, and
  // an unchanged answer ends the cycle here.
  if (transborda == transborda_) return;
  transborda_ = transborda;
  // Ahead of redraws, which a playing video or a running animation keeps queuing.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &SinopseExpansivel::aplicarAlternador), Glib::PRIORITY_HIGH_IDLE);
}

// Reads the flag when it runs, so if two changes were queued the latest answer stands.
void SinopseExpansivel::aplicarAlternador() { alternador_.set_visible(transborda_); }

std::string cssDeSinopseExpansivel(double zoom) {
  std::string css;
  css += ".nv-sinopse label.texto { font-size: " + cssPxDeTexto(14.5, zoom) + "; color: #D7D7DE; }\n";
  css += ".nv-sinopse-alternar { margin-top: " + cssPx(4, zoom) + "; }\n";
  // This colour weighs the same as the theme's .nv-tela label rule and holds because
  // cssDoTemaDoKit appends these rules after it.
  css += ".nv-sinopse-alternar label { font-size: " + cssPxDeTexto(13, zoom) + "; font-weight: 700; color: #B4B4BD; " +
         "transition: color 120ms linear; }\n";
  css += ".nv-sinopse-alternar.hover label, .nv-sinopse-alternar.foco label { color: #FFFFFF; }\n";
  return css;
}

}  // namespace narvo::ui_kit
