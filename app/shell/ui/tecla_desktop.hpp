#pragma once
// A key cap of the keyboard-shortcut help. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace narvo::shell {

// One raised key cap (at least 26 x 24 px) with its text in bold.
class TeclaDesktop : public Gtk::Box {
 public:
  explicit TeclaDesktop(const std::string& texto);
  std::string texto() const { return rotulo_.get_text(); }

 private:
  Gtk::Label rotulo_;
};

}  // namespace narvo::shell
