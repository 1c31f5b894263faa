/*
 * Shows a poster picture with a progress bar drawn over its bottom edge. The constructor stacks a
 * drawing area on the picture in an overlay, and desenharBarra() paints the bar at each redraw
 * from the fraction fixed at construction.
 */
#include "app/ui_kit/ui/capa_dos_detalhes.hpp"

#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/regras_das_pecas.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::ui_kit {

CapaDosDetalhes::CapaDosDetalhes(std::optional<std::string> url, std::string titulo, std::optional<double> progresso)
    : barra_(progressoDaCapa(progresso)) {
  addStyleClass(*this, "nv-capa-dos-detalhes");
  set_size_request(core::scaledPx(240), core::scaledPx(360));
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  ImageOptions o;
  o.url = std::move(url);
  o.largura = 240;
  o.ajuste = ImageFit::cover;
  o.alinhamento = ImageAlignment::center;
  o.marker = {.titulo = std::move(titulo), .icone = "movie", .mostrarIniciais = true};
  o.raioDaBorda = core::scaled(14);
  imagem_ = Gtk::manage(new ImagemDoConteudo(std::move(o)));
  pilha_.add(*imagem_);
  // Connected even when there is no bar; desenharBarra() then returns without painting.
  desenhoDaBarra_.signal_draw().connect(sigc::mem_fun(*this, &CapaDosDetalhes::desenharBarra), false);
  pilha_.add_overlay(desenhoDaBarra_);
  // Lets pointer events through the drawing area, which covers the whole picture.
  pilha_.set_overlay_pass_through(desenhoDaBarra_, true);
  pack_start(pilha_, true, true);
  show_all();
}

bool CapaDosDetalhes::desenharBarra(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!barra_) return false;
  const double w = desenhoDaBarra_.get_allocated_width(), h = desenhoDaBarra_.get_allocated_height();
  const double altura = core::scaled(5);
  // The clip rounds the bar's ends to the poster's corners, and clip() also clears the path, so
  // the next rectangle starts fresh.
  caminhoArredondado(cr, 0, 0, w, h, core::scaled(14));
  cr->clip();
  cr->rectangle(0, h - altura, w, altura);
  cr->set_source_rgba(0, 0, 0, 0.6);
  cr->fill();
  const Cor vermelho = paleta::vermelhoDaMarca;
  // Painted over the dark track. At scale 1, a 240 x 360 area with 0.25 gets a track from y = 355
  // and a coloured part 60 wide.
  cr->rectangle(0, h - altura, w * *barra_, altura);
  definirCor(cr, vermelho, 1);
  cr->fill();
  return false;
}

}  // namespace narvo::ui_kit
