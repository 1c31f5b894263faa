#pragma once
#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

#include <filesystem>

#include "app/ui_kit/ui/cached_drawing.hpp"

namespace narvo::ui_kit {

// "assets/common/images/logo.png" of the running bundle (the engine's implicit view), or empty
// when there is no view.
std::filesystem::path caminhoDoLogo();

namespace test {
struct LogoCircularTestAccess;
}

// The logo image scaled to cover a tamanho x tamanho square and clipped to a circle. Without a
// readable image it draws an accent disc, so a broken bundle still shows a mark. Its accent glow
// reaches far beyond its box, so whoever frames it paints that (MolduraDaMarca).
class LogoCircular : public Gtk::DrawingArea {
  // The tests reach its state through it.
  friend struct test::LogoCircularTestAccess;

 public:
  explicit LogoCircular(int tamanho, std::filesystem::path imagem = caminhoDoLogo());
  int tamanho() const { return tamanho_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void on_style_updated() override;

 private:
  void desenhar(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const;

  int tamanho_;
  Cairo::RefPtr<Cairo::ImageSurface> imagem_;
  CachedDrawing desenho_;  // the clipped, scaled picture
};

}  // namespace narvo::ui_kit
