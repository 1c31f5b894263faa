#pragma once
// The column a settings page stands in. Main thread only.
#include <gtkmm/box.h>

namespace narvo::settings {

// The page's column. Its natural width is the page's maximum, so aligned at the start it takes
// the width there is up to that maximum, while its minimum stays what its children need: the
// page shrinks with the window again after it was wide.
class ColunaDaPagina : public Gtk::Box {
 public:
  ColunaDaPagina();

 protected:
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int altura, int& minimo, int& natural) const override;
};

}  // namespace narvo::settings
