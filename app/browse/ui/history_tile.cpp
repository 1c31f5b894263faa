/*
 * Shows one entry of the viewing history and can be given another entry at any time. The
 * constructor builds the widgets once, with button handlers that read the members when clicked.
 * set then replaces the entry, the catalogue item and the remove callback, and refreshes texts,
 * cover, bar and tap options from them. Opening and playing run as detached tasks and need item_,
 * while removing needs just the callback.
 */
#include "app/browse/ui/history_tile.hpp"

#include <algorithm>
#include <utility>

#include "app/browse/regras_da_minha_lista.hpp"
#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/pecas_da_minha_lista.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using detail::TextosDaMinhaLista;
using detail::textosDaMinhaLista;
using library::ContentProgressModel;

HistoryTile::HistoryTile() {
  definirAnel({12, 2, 2});
  linha_.get_style_context()->add_class("nv-tile-do-historico");
  linha_.set_spacing(core::scaledPx(16));
  ui_kit::ImageOptions imagem;
  imagem.largura = 62;
  imagem.raioDaBorda = 8;
  imagem.marker.icone = "movie";
  imagem.marker.compacta = true;
  capa_ = Gtk::manage(new ui_kit::ImagemDoConteudo(imagem));
  capa_->set_size_request(core::scaledPx(62), core::scaledPx(92));
  capa_->set_valign(Gtk::ALIGN_CENTER);
  linha_.pack_start(*capa_, Gtk::PACK_SHRINK);

  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  coluna->set_valign(Gtk::ALIGN_CENTER);
  for (Gtk::Label* l : {&titulo_, &subtitulo_, &data_}) {
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_lines(1);
  }
  ui_kit::estiloDoTexto(titulo_, ui_kit::paleta::textoClaro, 15.5, 600);
  ui_kit::estiloDoTexto(subtitulo_, ui_kit::paleta::textoSuave, 13);
  subtitulo_.set_margin_top(core::scaledPx(4));
  // Keeps show_all from revealing an empty subtitle; set decides whether it is visible.
  subtitulo_.set_no_show_all(true);
  ui_kit::estiloDoTexto(data_, ui_kit::paleta::textoApagado, 12);
  data_.set_margin_top(core::scaledPx(8));
  barra_.set_size_request(-1, core::scaledPx(4));
  barra_.set_margin_top(core::scaledPx(10));
  barra_.signal_draw().connect(sigc::mem_fun(*this, &HistoryTile::desenharBarra));
  // The start-aligned box holds the bar at its requested 240 logical px; packed straight into the
  // column, the bar would stretch with the tile.
  auto* largura = Gtk::manage(new Gtk::Box());
  largura->set_size_request(core::scaledPx(240), -1);
  largura->set_halign(Gtk::ALIGN_START);
  largura->pack_start(barra_, true, true);
  coluna->pack_start(titulo_, Gtk::PACK_SHRINK);
  coluna->pack_start(subtitulo_, Gtk::PACK_SHRINK);
  coluna->pack_start(*largura, Gtk::PACK_SHRINK);
  coluna->pack_start(data_, Gtk::PACK_SHRINK);
  linha_.pack_start(*coluna, Gtk::PACK_EXPAND_WIDGET);

  const TextosDaMinhaLista t = textosDaMinhaLista();
  ui_kit::ButtonOptions b;
  b.label = t.continuar;
  b.icon = "play_arrow";
  b.variant = ui_kit::VarianteDoBotao::secundario;
  b.compact = true;
  // The handler looks up item_ at click time, so the same button serves each entry the tile is
  // given.
  b.onPressed = [this] { tocar(); };
  tocar_ = Gtk::manage(new ui_kit::BotaoDesktop(b));
  tocar_->set_valign(Gtk::ALIGN_CENTER);
  // Hidden until set is given a catalogue item, since show_all skips it.
  tocar_->set_no_show_all(true);
  linha_.pack_start(*tocar_, Gtk::PACK_SHRINK);
  ui_kit::IconButtonOptions f;
  f.icon = "close";
  f.tooltip = t.remover;
  f.size = 36;
  f.iconSize = 20;
  f.onPressed = [this] { remover(); };
  fechar_ = Gtk::manage(new ui_kit::BotaoDeIconeDesktop(f));
  fechar_->set_valign(Gtk::ALIGN_CENTER);
  linha_.pack_start(*fechar_, Gtk::PACK_SHRINK);
  add(linha_);
  show_all();
}

// Points the tile at another entry. Everything that depends on the old one is overwritten here,
// including the tap options, so nothing carries over when a tile is reused.
void HistoryTile::set(ContentProgressModel entrada, std::optional<ContentItem> item, std::function<void()> remover) {
  entrada_ = std::move(entrada);
  item_ = std::move(item);
  remover_ = std::move(remover);
  const auto* t = l10n::currentLocalizations().get();
  const std::string titulo = tituloDoHistorico(entrada_, item_);
  titulo_.set_text(titulo);
  const std::string sub = subtituloDoHistorico(t, entrada_);
  subtitulo_.set_text(sub);
  subtitulo_.set_visible(!sub.empty());
  data_.set_text(dataDoHistorico(t, entrada_));
  std::optional<std::string> capa = entrada_.contentThumbnail;
  // The entry's own thumbnail wins; a missing or empty one falls back to the item's poster. With
  // neither, capa stays without a usable address and the movie marker is still passed along.
  if ((!capa || capa->empty()) && item_) capa = item_->posterUrl();
  ui_kit::MarkerOptions marcador;
  marcador.icone = "movie";
  marcador.compacta = true;
  capa_->definirUrl(capa, marcador);
  completa_ = entrada_.isWatched();
  valor_ = valorDaBarraDoHistorico(entrada_);
  // desenharBarra reads completa_ and valor_ while drawing, so a change shows after a redraw is
  // requested.
  barra_.queue_draw();
  const TextosDaMinhaLista textos = textosDaMinhaLista();
  tocar_->definirRotulo(completa_ ? textos.tocar : textos.continuar);
  tocar_->set_visible(item_.has_value());
  ui_kit::InteractiveAreaOptions o;
  // Without a catalogue item there is nothing to open: the area is disabled and gets no tap
  // handlers.
  o.enabled = item_.has_value();
  o.semanticLabel = titulo;
  if (item_) {
    o.onTap = [this] {
      if (item_) core::detach(ContentActions::openContent(this, *item_), "HistoryTile.abrir");
    };
    o.onDoubleTap = [this] { tocar(); };
  }
  definirOpcoes(std::move(o));
}

bool HistoryTile::temBotaoDeTocar() const { return tocar_->get_visible(); }
std::string HistoryTile::rotuloDoBotaoDeTocar() const { return tocar_->opcoesDoBotao().label; }

void HistoryTile::remover() {
  if (remover_) remover_();
}

void HistoryTile::tocar() {
  if (item_) core::detach(ContentActions::playContent(this, *item_), "HistoryTile.tocar");
}

// Draws a faint full-width track, then the filled part over it.
bool HistoryTile::desenharBarra(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = barra_.get_allocated_width(), h = barra_.get_allocated_height();
  ui_kit::caminhoArredondado(cr, 0, 0, w, h, h / 2);
  cr->set_source_rgba(1, 1, 1, 0.12);
  cr->fill();
  const double v = completa_ ? 1.0 : valor_;
  if (v > 0) {
    // The fill is at least as wide as the bar is high, so its round ends fit. On a 240 by 4 bar,
    // 0.5 gives 120, while 0.005 would give 1.2 and is raised to 4.
    ui_kit::caminhoArredondado(cr, 0, 0, std::max(h, w * v), h, h / 2);
    const ui_kit::Cor cor = completa_ ? ui_kit::paleta::verdeDeSucesso : ui_kit::paleta::vermelhoDaMarca;
    // Cairo takes channels from 0 to 1, so the colour's 0 to 255 values are divided; alfa is
    // passed as it is.
    cr->set_source_rgba(cor.r / 255.0, cor.g / 255.0, cor.b / 255.0, cor.alfa);
    cr->fill();
  }
  return true;
}

}  // namespace narvo::browse
