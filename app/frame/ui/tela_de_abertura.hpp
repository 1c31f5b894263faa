#pragma once
// The splash shown while the application services start: the brand frame with a small
// spinner, faded in over 420 ms on first display.
#include <gtkmm/box.h>
#include <gtkmm/spinner.h>

#include <chrono>

#include "app/frame/ui/barra_de_titulo_desktop.hpp"
#include "app/frame/ui/moldura_da_marca.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

inline constexpr std::chrono::milliseconds kDuracaoDaEntradaDaAbertura{420};

// Opacity of the splash `decorrido` after its first frame (ease-out, 0 to 1).
double opacidadeDaEntrada(std::chrono::microseconds decorrido);

namespace test {
struct TelaDeAberturaTestAccess;
}

class TelaDeAbertura : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::TelaDeAberturaTestAccess;

 public:
  TelaDeAbertura();
  ~TelaDeAbertura() override;
  Gtk::Spinner& indicador() { return *indicador_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  BarraDeTituloDesktop barra_{""};  // the start-up frame's title-bar slot
  Gtk::Spinner* indicador_;
  MolduraDaMarca moldura_;
  bool entradaComecou_ = false;  // its first frame was painted
  double opacidade_ = 0.0;       // of the fade-in; 1 once it ended
  ui_kit::FrameTicker tique_{*this};
};

}  // namespace narvo::frame
