#pragma once
// The brand frame of the splash and of the start-up loading screen: a dark red radial glow, the
// circular logo, "NARVO", "PLAYER" and a 112 px area for the content under them. Sizes are
// logical pixels times the UI zoom (the stylesheet carries the text sizes and gaps).
#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <array>
#include <optional>

#include "app/ui_kit/ui/cached_drawing.hpp"
#include "app/ui_kit/ui/logo_animado.hpp"
#include "app/ui_kit/ui/logo_circular.hpp"

namespace narvo::frame {

using ui_kit::LogoCircular;

// The brand block of the splash and of the start-up loading screen: the kit's logo at 112 px
// (its ring on while `anel` is set), "NARVO" and "PLAYER".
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

// Fills its allocation. `conteudo` is managed by the frame; it sits at the top of the 112 px
// area. `anel` turns the animated ring around the logo on (the frame also gets the style class
// "com-anel").
class MolduraDaMarca : public Gtk::Box {
 public:
  MolduraDaMarca(Gtk::Widget* conteudo, bool anel);
  BlocoDaMarca& bloco() { return bloco_; }
  Gtk::Box& area() { return area_; }
  bool anel() const { return anel_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  // What the background depends on: the frame's size and where the logo sits (x, y, w, h).
  struct Fundo {
    int largura = 0, altura = 0;
    std::optional<std::array<int, 4>> logo;
    bool operator==(const Fundo&) const = default;
  };
  static void pintarFundo(const Cairo::RefPtr<Cairo::Context>& cr, const Fundo& f);

  Gtk::Box coluna_;
  BlocoDaMarca bloco_;
  Gtk::Box area_;
  bool anel_;
};

}  // namespace narvo::frame
