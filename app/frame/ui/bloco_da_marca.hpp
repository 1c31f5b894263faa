#pragma once
// The brand block of the splash and of the start-up loading screen. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "app/ui_kit/ui/logo_animado.hpp"

namespace narvo::frame {

using ui_kit::LogoCircular;

// The kit's logo at 112 px (its ring on while `anel` is set), "NARVO" and "PLAYER".
class BlocoDaMarca : public Gtk::Box {
 public:
  explicit BlocoDaMarca(bool anel);
  ui_kit::LogoComAnel& logoComAnel() { return logo_; }
  LogoCircular& logo() { return logo_.logo(); }

 private:
  ui_kit::LogoComAnel logo_;
  Gtk::Label marca_;
  Gtk::Label subtitulo_;
};

}  // namespace narvo::frame
