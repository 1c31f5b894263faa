/*
 * Caps the natural width a label requests, whatever the length of its text.
 */
#include "app/frame/ui/rotulo_com_largura_maxima.hpp"

#include <algorithm>

namespace narvo::frame {

void RotuloComLarguraMaxima::definirLarguraMaxima(int largura) {
  larguraMaxima_ = largura;
  queue_resize();
}

void RotuloComLarguraMaxima::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Label::get_preferred_width_vfunc(minimum, natural);
  natural = std::min(natural, larguraMaxima_);
  // GTK needs minimum <= natural: 300 and 500 capped at 200 both become 200.
  minimum = std::min(minimum, natural);
}

}  // namespace narvo::frame
