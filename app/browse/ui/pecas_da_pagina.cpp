/*
 * Assembles the two blocks such a page needs: a header column around labels the caller supplies,
 * and a centred message for when there is nothing to list. Both return a managed box without a
 * parent, so the caller must pack it, and the container it goes into then owns it. The header
 * takes its look from CSS classes, while the empty state is styled in code.
 */
#include "app/browse/ui/pecas_da_pagina.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::browse {

Gtk::Box* cabecalhoDaPagina(Gtk::Label& titulo, Gtk::Label& linha) {
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  titulo.set_xalign(0);
  // An ellipsized label can shrink below its text's width, so a long title is cut rather than
  // widening the page; the line under it wraps instead.
  titulo.set_ellipsize(Pango::ELLIPSIZE_END);
  titulo.get_style_context()->add_class("nv-titulo-da-secao");
  coluna->pack_start(titulo, Gtk::PACK_SHRINK);
  linha.set_xalign(0);
  linha.set_line_wrap(true);
  linha.set_margin_top(core::scaledPx(6));
  linha.get_style_context()->add_class("nv-linha-da-secao");
  coluna->pack_start(linha, Gtk::PACK_SHRINK);
  // Returned still hidden, unlike the empty state: the page's own show_all has to reach it.
  return coluna;
}

Gtk::Box* estadoVazio(const std::string& icone, int tamanhoDoIcone, const std::string& titulo, const std::string& texto) {
  auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  caixa->set_valign(Gtk::ALIGN_CENTER);
  caixa->set_halign(Gtk::ALIGN_CENTER);
  auto* circulo = Gtk::manage(new Gtk::Box());
  circulo->set_size_request(core::scaledPx(84), core::scaledPx(84));
  circulo->set_halign(Gtk::ALIGN_CENTER);
  // The radius is half the 84 px side, which makes the square a circle.
  ui_kit::fundoArredondado(*circulo, ui_kit::branco(0.06), 42);
  auto* i = ui_kit::criarIcone(icone, tamanhoDoIcone);
  ui_kit::estiloDoTexto(*i, ui_kit::paleta::textoApagado);
  i->set_halign(Gtk::ALIGN_CENTER);
  i->set_valign(Gtk::ALIGN_CENTER);
  circulo->pack_start(*i, true, true);
  caixa->pack_start(*circulo, Gtk::PACK_SHRINK);
  auto* t = Gtk::manage(new Gtk::Label(titulo));
  ui_kit::estiloDoTexto(*t, ui_kit::paleta::textoClaro, 20, 600);
  t->set_justify(Gtk::JUSTIFY_CENTER);
  t->set_margin_top(core::scaledPx(20));
  caixa->pack_start(*t, Gtk::PACK_SHRINK);
  // With no text the label is left out altogether, and its 6 px gap with it.
  if (!texto.empty()) {
    auto* d = Gtk::manage(new Gtk::Label(texto));
    ui_kit::estiloDoTexto(*d, ui_kit::paleta::textoSuave, 13.5);
    d->set_justify(Gtk::JUSTIFY_CENTER);
    d->set_line_wrap(true);
    // Without this cap the label would ask for the width of the whole text on one line.
    d->set_max_width_chars(56);
    d->set_margin_top(core::scaledPx(6));
    caixa->pack_start(*d, Gtk::PACK_SHRINK);
  }
  caixa->show_all();
  return caixa;
}

}  // namespace narvo::browse
