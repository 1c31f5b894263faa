#pragma once
// The live view's programme bar. Main thread only.
#include <gtkmm/drawingarea.h>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::browse {

// The 3 px bar of the overlay: white 18 % behind red.
class BarraDaSobreposicao : public Gtk::DrawingArea {
 public:
  BarraDaSobreposicao() {
    set_size_request(core::scaledPx(280), core::scaledPx(3));
    set_halign(Gtk::ALIGN_START);
  }
  void definirValor(double v) {
    if (v == valor_) return;
    valor_ = v;
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double valor_ = 0;
};

}  // namespace narvo::browse
