#pragma once
// Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include "app/library/download_item.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::library {

// A completed download: a click plays it; in group form it is indented under its series.
class DownloadedItemTile : public ui_kit::AreaInterativaDesktop {
 public:
  DownloadedItemTile(const DownloadItem& item, bool emGrupo);
  const DownloadItem& item() const { return item_; }

 private:
  void aoMudarEstado(const ui_kit::EstadoDaInteracao& e);
  void tocar();
  DownloadItem item_;
  Gtk::Box cartao_;
  Gtk::DrawingArea circulo_;
  double opacidadeDoCirculo_ = 0;
  bool sobre_ = false;
  bool tocando_ = false;  // one play at a time, so a double click opens one player
  ui_kit::FrameTicker tique_{circulo_};
};

}  // namespace narvo::library
