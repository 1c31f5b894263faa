#pragma once
// The key chip of the search field. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace narvo::shell {

// The search field's hint "Ctrl K" at its right end.
class ChipDoAtalhoDeBusca : public Gtk::Box {
 public:
  ChipDoAtalhoDeBusca();
  std::string texto() const { return rotulo_.get_text(); }

 private:
  Gtk::Label rotulo_;
};

}  // namespace narvo::shell
