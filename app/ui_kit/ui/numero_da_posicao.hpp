#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace narvo::ui_kit {

// The big number at the bottom-left corner of a top-row poster (the caller puts it in the
// poster's overlay; it aligns itself there).
class NumeroDaPosicao : public Gtk::Box {
 public:
  explicit NumeroDaPosicao(int posicao);
  std::string texto() const { return rotulo_.get_text(); }

 private:
  Gtk::Label rotulo_;
};

}  // namespace narvo::ui_kit
