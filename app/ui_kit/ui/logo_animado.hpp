#pragma once
// The animated logo: the circular picture (LogoCircular) with a red ring (AnelDoLogo) turning
// around it while the application is busy. Sizes are logical pixels times the UI zoom.
// Main thread.
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <filesystem>

#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/logo_circular.hpp"

namespace narvo::ui_kit {

// Blurs an A8 or ARGB32 image surface in place with desfocarPixels: three box passes
// approximating a Gaussian of `sigma` pixels, edges clamped.
void desfocar(const Cairo::RefPtr<Cairo::ImageSurface>& superficie, double sigma);

inline constexpr double kProporcaoDoQuadrado = 1.3;
inline constexpr gint64 kPeriodoDoAnelUs = 4'000'000;

namespace test {
struct LogoAnimadoTestAccess;
}

// A square of 1.3 x tamanho with LogoCircular(tamanho) centred on it. While `girando` is set
// the ring is painted over the whole square (into its own cached surface) and turns clockwise
// once every 4 s; it stops where it is when `girando` goes off or while the toolkit setting
// gtk-enable-animations is false (the ring then stays, still), and resumes from there.
class LogoAnimado : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::LogoAnimadoTestAccess;

 public:
  LogoAnimado(int tamanho, bool girando, std::filesystem::path imagem = caminhoDoLogo());
  ~LogoAnimado() override;

  int tamanho() const { return tamanho_; }
  LogoCircular& logo() { return logo_; }


 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void on_style_updated() override;
  void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& anterior) override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  // Every owner builds the logo with its girando for good; the tests turn it on and off.
  void definirGirando(bool girando);
  void lerAnimacoesDaPlataforma();
  void atualizarAnimacao();
  void pararRotacao();

  int tamanho_;
  bool girando_;
  bool animacoesDesligadas_ = false;
  LogoCircular logo_;
  double rotacao_ = 0;
  gint64 ultimoQuadro_ = 0;
  FrameTicker tique_{*this};
  Cairo::RefPtr<Cairo::ImageSurface> anel_;  // the ring at the current size and scale
  sigc::connection ligacaoDaPlataforma_;
};

// The shell's name for the same component.
using LogoComAnel = LogoAnimado;

}  // namespace narvo::ui_kit
