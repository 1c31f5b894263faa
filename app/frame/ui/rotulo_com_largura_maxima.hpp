#pragma once
// A label with a fixed widest width. Main thread only.
#include <gtkmm/label.h>

namespace narvo::frame {

// A wrapping label that never asks for more than a fixed width, so long texts wrap there.
class RotuloComLarguraMaxima : public Gtk::Label {
 public:
  explicit RotuloComLarguraMaxima(int larguraMaxima) : larguraMaxima_(larguraMaxima) {}
  void definirLarguraMaxima(int largura);

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  int larguraMaxima_;
};

}  // namespace narvo::frame
