#pragma once
// Main thread only.
#include <gtkmm/drawingarea.h>

#include "app/library/download_controls.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::library {

// The task row's 5 px bar: determinate values glide in 400 ms, the indeterminate one runs.
class BarraDoDownload : public Gtk::DrawingArea {
 public:
  BarraDoDownload();
  void definir(const TaskRowBar& barra);
  double mostrado() const { return mostrado_; }
  const TaskRowBar& barra() const { return barra_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  TaskRowBar barra_;
  bool primeiro_ = true;
  double mostrado_ = 0, de_ = 0;
  ui_kit::FrameTicker tique_{*this};
};

}  // namespace narvo::library
