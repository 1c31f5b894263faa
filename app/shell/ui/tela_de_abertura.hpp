#pragma once
// The splash shown while the application services start.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

namespace narvo::shell {

class TelaDeAbertura : public Gtk::Box {
 public:
  TelaDeAbertura();

 private:
  Gtk::Label marca_;
  Gtk::Spinner roda_;
};

}  // namespace narvo::shell
