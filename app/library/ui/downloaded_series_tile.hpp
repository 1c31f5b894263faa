#pragma once
// Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <functional>

#include "app/library/completed_view.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::library {

// The head of a series group: a click opens or closes it.
class DownloadedSeriesTile : public ui_kit::AreaInterativaDesktop {
 public:
  DownloadedSeriesTile(const SeriesGroup& grupo, bool aberto, std::function<void()> alternar,
                       std::function<void()> excluir);

 private:
  void aplicarCartao(const ui_kit::EstadoDaInteracao& e);
  bool desenharSeta(const Cairo::RefPtr<Cairo::Context>& cr);
  bool aberto_;
  Gtk::Box cartao_;
  Gtk::DrawingArea seta_;
  double giro_;  // 0 closed, 1 open (half a turn)
  ui_kit::FrameTicker tique_{seta_};
};

}  // namespace narvo::library
