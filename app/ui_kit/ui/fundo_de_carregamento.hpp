#pragma once
#include <gtkmm/drawingarea.h>

namespace narvo::ui_kit {

// The loading placeholder of desenharFundoDeCarregamento as a widget of its own.
class FundoDeCarregamento : public Gtk::DrawingArea {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace narvo::ui_kit
