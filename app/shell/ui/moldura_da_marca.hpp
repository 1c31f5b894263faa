#pragma once
// The brand frame of the splash and of the start-up loading screen: a dark red radial glow, the
// circular logo, "NARVO", "PLAYER" and a 112 px area for the content under them. Sizes are
// logical pixels times the UI zoom (the stylesheet carries the text sizes and gaps).
#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <filesystem>

namespace narvo::shell {

// "assets/common/images/logo.png" of the running bundle (the engine's implicit view), or empty
// when there is no view.
std::filesystem::path caminhoDoLogo();

// The logo image scaled to cover a tamanho x tamanho square and clipped to a circle. Without a
// readable image it draws an accent disc, so a broken bundle still shows a mark. The accent
// glow around it is painted by the enclosing MolduraDaMarca (a widget cannot paint outside
// itself). Main thread.
class LogoCircular : public Gtk::DrawingArea {
 public:
  explicit LogoCircular(int tamanho, std::filesystem::path imagem = caminhoDoLogo());
  int tamanho() const { return tamanho_; }
  bool temImagem() const { return static_cast<bool>(imagem_); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void on_style_updated() override;

 private:
  int tamanho_;
  Cairo::RefPtr<Cairo::ImageSurface> imagem_;
};

// Logo at 112 px, "NARVO" and "PLAYER".
class BlocoDaMarca : public Gtk::Box {
 public:
  BlocoDaMarca();
  LogoCircular& logo() { return logo_; }

 private:
  LogoCircular logo_{112};
  Gtk::Label marca_;
  Gtk::Label subtitulo_;
};

// Fills its allocation. `conteudo` is managed by the frame; it sits at the top of the 112 px
// area. `anel` asks for the animated ring around the logo, which the logo component of the kit
// draws once it exists; here it only marks the frame (style class "com-anel").
class MolduraDaMarca : public Gtk::Box {
 public:
  MolduraDaMarca(Gtk::Widget* conteudo, bool anel);
  BlocoDaMarca& bloco() { return bloco_; }
  Gtk::Box& area() { return area_; }
  bool anel() const { return anel_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::Box coluna_;
  BlocoDaMarca bloco_;
  Gtk::Box area_;
  bool anel_;
};

}  // namespace narvo::shell
