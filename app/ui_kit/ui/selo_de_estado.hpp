#pragma once
#include <gtkmm/drawingarea.h>

#include <string>

#include "app/ui_kit/cor.hpp"

namespace narvo::ui_kit {

// A 22 px circle, black 70 %, a 1.4 px border of `cor` at 90 %, the icon at 13 px in `cor`.
class SeloDeEstado : public Gtk::DrawingArea {
 public:
  SeloDeEstado(std::string icone, Cor cor);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string icone_;
  Cor cor_;
};

}  // namespace narvo::ui_kit
