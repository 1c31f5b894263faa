/*
 * Lays out the header of a details page as an overlay: the background underneath, and a row with
 * the poster place and the text column in front. The constructor leaves the poster place empty
 * until definirCapa fills it, and the page puts its own widgets in coluna.
 */
#include "app/browse/ui/cabecalho_dos_detalhes.hpp"

#include <utility>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/pecas_de_detalhe.hpp"

namespace narvo::browse {

CabecalhoDosDetalhes::CabecalhoDosDetalhes(const ValoresDoCabecalho& v, double altura) {
  auto* fundo = Gtk::manage(new ui_kit::FundoDosDetalhes(v.backdrop, v.poster, altura));
  add(*fundo);
  linha_.set_spacing(core::scaledPx(40));
  linha_.set_margin_start(core::scaledPx(48));
  linha_.set_margin_end(core::scaledPx(48));
  linha_.set_margin_top(core::scaledPx(96));
  linha_.set_valign(Gtk::ALIGN_START);
  lugarDaCapa_.set_valign(Gtk::ALIGN_START);
  linha_.pack_start(lugarDaCapa_, Gtk::PACK_SHRINK);
  coluna_.set_spacing(core::scaledPx(14));
  coluna_.set_valign(Gtk::ALIGN_START);
  coluna_.set_size_request(-1, -1);
  linha_.pack_start(coluna_, Gtk::PACK_EXPAND_WIDGET);
  add_overlay(linha_);
  // The row receives pointer input itself instead of letting it through to the background.
  set_overlay_pass_through(linha_, false);
  show_all();
}

void CabecalhoDosDetalhes::definirCapa(std::optional<std::string> url, const std::string& titulo,
                                       std::optional<double> progresso) {
  ui_kit::discardChildren(lugarDaCapa_);
  auto* capa = Gtk::manage(new ui_kit::CapaDosDetalhes(std::move(url), titulo, progresso));
  lugarDaCapa_.pack_start(*capa, Gtk::PACK_SHRINK);
  // The constructor's show_all ran before this poster existed, so it is shown here.
  capa->show_all();
}

}  // namespace narvo::browse
