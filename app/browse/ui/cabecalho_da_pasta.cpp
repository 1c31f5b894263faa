/*
 * Builds the header over a folder's channel list: a decorative icon box, then the title above the
 * channel count. The constructor makes and styles the fixed widgets once and ends in definir,
 * which later updates call directly with new values. definir picks the star or folder icon and
 * decides whether its box is shown.
 */
#include "app/browse/ui/cabecalho_da_pasta.hpp"

#include <atkmm/object.h>

#include <utility>

#include "app/browse/programa_ao_vivo.hpp"
#include "app/browse/ui/linhas_ao_vivo.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::browse {

using detail::caixaDeIcone;
using detail::contagemDeCanais;
using detail::kCinzaDaPasta;
using detail::kDourado;
using detail::umaLinha;
using ui_kit::hex;

CabecalhoDaPasta::CabecalhoDaPasta(std::string titulo, int quantidade, bool dentroDeUmaPasta, bool pastaDeFavoritos)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  get_style_context()->add_class("nv-cabecalho-da-pasta");
  set_size_request(-1, core::scaledPx(kAlturaDoCabecalhoDaPasta));
  set_spacing(core::scaledPx(10));
  caixaDoIcone_.set_name("cabecalho_da_pasta_icone");
  // Keeps a show_all on the page from revealing the icon box; its visibility is decided in definir
  // by dentroDeUmaPasta.
  caixaDoIcone_.set_no_show_all(true);
  pack_start(caixaDoIcone_, Gtk::PACK_SHRINK);
  titulo_.set_xalign(0);
  titulo_.set_line_wrap(true);
  titulo_.set_lines(2);
  titulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  ui_kit::estiloDoTexto(titulo_, ui_kit::branco(1), 16, 600);
  if (auto acc = titulo_.get_accessible()) acc->set_role(Atk::ROLE_HEADING);
  umaLinha(contagem_);
  ui_kit::estiloDoTexto(contagem_, ui_kit::paleta::textoApagado, 12);
  textos_.set_valign(Gtk::ALIGN_CENTER);
  textos_.pack_start(titulo_, Gtk::PACK_SHRINK);
  textos_.pack_start(contagem_, Gtk::PACK_SHRINK);
  pack_start(textos_, Gtk::PACK_EXPAND_WIDGET);
  textos_.show_all();
  // Runs last, since it fills widgets that were styled and packed above.
  definir(std::move(titulo), quantidade, dentroDeUmaPasta, pastaDeFavoritos);
}

void CabecalhoDaPasta::definir(std::string titulo, int quantidade, bool dentroDeUmaPasta, bool pastaDeFavoritos) {
  if (pastaDeFavoritos)
    caixaDeIcone(caixaDoIcone_, icone_, 32, 9, "star", 18, kDourado, hex(0xE5B84B, 0.16));
  else
    caixaDeIcone(caixaDoIcone_, icone_, 32, 9, "folder_open", 18, kCinzaDaPasta, ui_kit::branco(0.07));
  // The box has no_show_all set, so a show_all from above does not reach the icon; it needs its
  // own show.
  icone_.show();
  // Decoration only: the title says where the list is.
  if (auto acc = caixaDoIcone_.get_accessible()) acc->set_role(Atk::ROLE_REDUNDANT_OBJECT);
  caixaDoIcone_.set_visible(dentroDeUmaPasta);
  titulo_.set_text(titulo);
  contagem_.set_text(contagemDeCanais(quantidade));
}

}  // namespace narvo::browse
