/*
 * Draws what looks like a search entry but is a single click area holding an icon, a hint and a
 * shortcut chip. A tap asks the navigation object to open the search, and no text is held here.
 * The width is elastic: the hint can shrink to an ellipsis, while the natural width is raised so
 * that the field fills the room the bar can spare.
 */
#include "app/frame/ui/campo_de_busca_desktop.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/frame/regras_da_casca.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/shell/ui/dialogo_de_atalhos.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::frame {

// At most 460 wide; narrower when the bar has less room.
void CampoDeBuscaDesktop::get_preferred_width_vfunc(int& minimo, int& natural) const {
  ui_kit::AreaInterativaDesktop::get_preferred_width_vfunc(minimo, natural);
  // GTK needs the natural width to be no less than the minimum, hence the max: at scale 1, a
  // minimum of 200 gives a natural width of 460.
  natural = std::max(minimo, core::scaledPx(kLarguraMaximaDaBusca));
}

CampoDeBuscaDesktop::CampoDeBuscaDesktop(shell::NavegacaoDesktop& navegacao) : caixa_(Gtk::ORIENTATION_HORIZONTAL) {
  set_name("campo_de_busca");
  const std::string dica = l10n::localizedOr(&l10n::GeneratedMessages::searchEverythingHint, "Buscar filmes, séries e canais");
  ui_kit::InteractiveAreaOptions o;
  // Captured by reference, so the navigation object must outlive this field.
  o.onTap = [&navegacao] { navegacao.abrirBusca(); };
  o.cursor = "pointer";
  o.semanticLabel = dica;
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{10, 2, 2});
  set_size_request(-1, core::scaledPx(38));
  set_valign(Gtk::ALIGN_CENTER);
  caixa_.set_spacing(core::scaledPx(10));
  auto* icone = ui_kit::criarIcone("search", 18);
  icone->set_margin_start(core::scaledPx(12));
  ui_kit::estiloDoTexto(*icone, ui_kit::paleta::textoApagado);
  caixa_.pack_start(*icone, Gtk::PACK_SHRINK);
  auto* rotulo = ui_kit::rotuloComEstilo(dica, ui_kit::paleta::textoApagado, 13.5);
  rotulo->set_line_wrap(false);
  rotulo->set_ellipsize(Pango::ELLIPSIZE_END);
  // Down to the ellipsis: at a large zoom the hint's own width would set the bar's minimum above
  // the window's, and GTK would widen the window to it.
  rotulo->set_width_chars(-1);
  rotulo->set_single_line_mode(true);
  // The hint takes the spare width, which pushes the chip to the far end.
  rotulo->set_hexpand(true);
  caixa_.pack_start(*rotulo, true, true);
  // The key chip of the search shortcut.
  auto* chip = Gtk::manage(new shell::ChipDoAtalhoDeBusca());
  chip->set_margin_end(core::scaledPx(10));
  caixa_.pack_start(*chip, Gtk::PACK_SHRINK);
  add(caixa_);
  caixa_.show_all();
  // The look depends on the interaction state, so it is set here and not once. Hovering raises the
  // white fill from 0.05 to 0.08 and the border from 0.08 to 0.14; only the box's style changes,
  // and its children stay as built.
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) {
    ui_kit::estiloProprio(caixa_, "background-color: " + ui_kit::branco(e.hovered ? 0.08 : 0.05).css() +
                                      "; border: 1px solid " + ui_kit::branco(e.hovered ? 0.14 : 0.08).css() +
                                      "; border-radius: " + std::to_string(core::scaledPx(10)) +
                                      "px; transition: all 120ms linear;");
  });
}

}  // namespace narvo::frame
