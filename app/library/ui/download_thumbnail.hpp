#pragma once
// Main thread only.
#include "app/library/download_item.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

namespace narvo::library {

// The item's picture at w x h (logical px), cover fit, 8 px corners; the placeholder names the
// series (else the title) with a film or a collection icon.
class DownloadThumbnail : public ui_kit::ImagemDoConteudo {
 public:
  DownloadThumbnail(const DownloadItem& item, double largura, double altura);
  void setItem(const DownloadItem& item);
};

}  // namespace narvo::library
