/*
 * Fills the image options of a download's picture and its placeholder, then fixes the widget's
 * size. A later item swaps the address and placeholder together, leaving the size alone.
 */
#include "app/library/ui/download_thumbnail.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/library/ui/download_actions.hpp"

namespace narvo::library {

namespace {

ui_kit::MarkerOptions marcadorDe(const DownloadItem& item) {
  ui_kit::MarkerOptions m;
  // A film without a series title shows its own title; an episode with one shows the series name
  // instead.
  m.titulo = item.seriesTitle.value_or(item.title);
  m.icone = item.contentType == "episode" ? "video_collection" : "movie";
  m.mostrarIniciais = true;
  return m;
}

ui_kit::ImageOptions opcoesDaMiniatura(const DownloadItem& item, double largura) {
  ui_kit::ImageOptions o;
  o.url = item.thumbnailUrl;
  o.largura = largura;
  o.ajuste = ui_kit::ImageFit::cover;
  o.raioDaBorda = 8;
  o.marker = marcadorDe(item);
  return o;
}

}  // namespace

DownloadThumbnail::DownloadThumbnail(const DownloadItem& item, double largura, double altura)
    : ui_kit::ImagemDoConteudo(opcoesDaMiniatura(item, largura)) {
  semJanelaPropria(*this);
  // The image options get the logical width; the widget's own request is converted to pixels here.
  set_size_request(core::scaledPx(largura), core::scaledPx(altura));
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
}

void DownloadThumbnail::setItem(const DownloadItem& item) { definirUrl(item.thumbnailUrl, marcadorDe(item)); }

}  // namespace narvo::library
