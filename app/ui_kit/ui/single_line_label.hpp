#pragma once
#include <gtkmm/label.h>

namespace narvo::ui_kit {

// A label of one ellipsized line whose size never depends on its text: as wide as its parent
// gives it, one line of its font high. A card re-pointed at another item sets new text without
// a size pass over it: the line is shaped once, at the width it is drawn at.
class SingleLineLabel : public Gtk::Label {
 public:
  SingleLineLabel();

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_style_updated() override;

 private:
  int lineHeight() const;
  mutable int height_ = -1;  // for the font in effect; -1 until asked
};

}  // namespace narvo::ui_kit
