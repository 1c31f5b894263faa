/*
 * Builds the head card of a series group: cover, title, info line, delete button and an arrow that
 * tells open from closed. The open state is fixed at construction, so the owner makes a new tile
 * to show a change. The two callbacks come from the owner: a tap on the card runs alternar, and
 * the delete button runs excluir.
 */
#include "app/library/ui/downloaded_series_tile.hpp"

#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/library/download_controls.hpp"
#include "app/library/downloads_screen_model.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/library/ui/download_thumbnail.hpp"
#include "app/library/ui/downloads_screen_parts.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::library {

using detail::botaoDeIcone;
using detail::estiloDoCartao;
using detail::linhaCinza;
using detail::tituloDeUmaLinha;

DownloadedSeriesTile::DownloadedSeriesTile(const SeriesGroup& grupo, bool aberto, std::function<void()> alternar,
                                           std::function<void()> excluir)
    : aberto_(aberto), cartao_(Gtk::ORIENTATION_HORIZONTAL), giro_(aberto ? 1 : 0) {
  add(cartao_);
  // DownloadThumbnail wants a download, so a temporary one stands for the series. These four
  // fields are the ones the thumbnail reads.
  DownloadItem capa;
  capa.contentType = "episode";
  capa.title = grupo.title;
  capa.seriesTitle = grupo.title;
  capa.thumbnailUrl = grupo.thumbnailUrl;
  cartao_.pack_start(*Gtk::manage(new DownloadThumbnail(capa, 62, 92)), Gtk::PACK_SHRINK);
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  coluna->set_margin_start(core::scaledPx(16));
  coluna->set_margin_end(core::scaledPx(12));
  coluna->set_valign(Gtk::ALIGN_CENTER);
  coluna->pack_start(*tituloDeUmaLinha(grupo.title, 15), Gtk::PACK_SHRINK);
  auto* info = linhaCinza(seriesTileInfoLine(grupo));
  info->set_margin_top(core::scaledPx(4));
  coluna->pack_start(*info, Gtk::PACK_SHRINK);
  cartao_.pack_start(*coluna, true, true);
  auto* remover = botaoDeIcone("delete_outline_rounded", control_texts::remove(), std::move(excluir));
  remover->set_valign(Gtk::ALIGN_CENTER);
  remover->set_margin_end(core::scaledPx(4));
  cartao_.pack_start(*remover, Gtk::PACK_SHRINK);
  semJanelaPropria(seta_);
  seta_.set_size_request(core::scaledPx(24), core::scaledPx(24));
  seta_.set_valign(Gtk::ALIGN_CENTER);
  seta_.set_margin_end(core::scaledPx(6));
  seta_.signal_draw().connect(sigc::mem_fun(*this, &DownloadedSeriesTile::desenharSeta), false);
  cartao_.pack_start(seta_, Gtk::PACK_SHRINK);

  ui_kit::InteractiveAreaOptions o;
  o.tooltip = grupo.title;
  o.semanticLabel = grupo.title;
  o.onTap = std::move(alternar);
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{12, 2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aplicarCartao(e); });
  show_all();
}

// An open group passes a stronger white, 0.18 alpha against 0.08, whether hovered or not.
void DownloadedSeriesTile::aplicarCartao(const ui_kit::EstadoDaInteracao& e) {
  estiloDoCartao(cartao_, e.hovered, ui_kit::hex(0xFFFFFF, aberto_ ? 0.18 : 0.08), 10);
}

bool DownloadedSeriesTile::desenharSeta(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = seta_.get_allocated_width(), h = seta_.get_allocated_height();
  // The origin moves to the centre first, so the rotation turns the arrow about its own middle.
  cr->translate(w / 2, h / 2);
  cr->rotate(M_PI * ui_kit::curvaDaRolagem.transformar(giro_));
  const double s = core::scaled(5);
  // With s = 5 the points are (-5, -2.5), (0, 2.5) and (5, -2.5): an arrow pointing down. A curve
  // value of 1 turns it by M_PI, so it points up.
  cr->move_to(-s, -s / 2);
  cr->line_to(0, s / 2);
  cr->line_to(s, -s / 2);
  cr->set_line_width(core::scaled(2));
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  ui_kit::definirCor(cr, ui_kit::paleta::textoSuave, 1);
  cr->stroke();
  return true;
}

}  // namespace narvo::library
