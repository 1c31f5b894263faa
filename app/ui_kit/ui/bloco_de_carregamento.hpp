#pragma once
#include <gtkmm/box.h>

namespace narvo::ui_kit {

// A full-width grey block, 96 px high, radius 10.
class BlocoDeCarregamento : public Gtk::Box {
 public:
  BlocoDeCarregamento();
};

}  // namespace narvo::ui_kit
