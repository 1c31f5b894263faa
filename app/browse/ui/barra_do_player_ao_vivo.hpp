#pragma once
// The bar over the live page's video: play/pause, previous and next channel, mute with a
// 100 px volume slider, and full screen at the far end, on a gradient from black 80 % at the
// bottom to clear at the top. It shows what it is given and runs the screen's callbacks.
// Main thread.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <string>

#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"

namespace narvo::browse {

// The live page's volume slider: a horizontal 0..1 slider drawn by hand: a 3 px track, the filled part white, a 12 px knob.
class SliderDeVolumeAoVivo : public Gtk::EventBox {
 public:
  explicit SliderDeVolumeAoVivo(std::function<void(double)> aoMudar);
  void definirValor(double valor);
  double valor() const { return valor_; }
  // Pointer input in the slider's own pixels (what the event handlers call).
  void pressionar(double x);
  void mover(double x);
  void soltar();

 protected:
  bool on_button_press_event(GdkEventButton* ev) override;
  bool on_button_release_event(GdkEventButton* ev) override;
  bool on_motion_notify_event(GdkEventMotion* ev) override;

 private:
  double valorEm(double x) const;
  bool desenhar(const Cairo::RefPtr<Cairo::Context>& cr);
  std::function<void(double)> aoMudar_;
  double valor_ = 0;
  bool arrastando_ = false;
  Gtk::DrawingArea desenho_;
};

struct AcoesDaBarraAoVivo {
  std::function<void(double)> aoMudarVolume;
  std::function<void()> aoAlternarMudo;
  std::function<void()> aoAnterior;
  std::function<void()> aoProximo;
  std::function<void()> aoTelaCheia;
  std::function<void()> aoTocarOuPausar;
};

namespace test {
struct BarraDoPlayerAoVivoTestAccess;
}

class BarraDoPlayerAoVivo : public Gtk::Box {
  // The tests reach its state and labels through it.
  friend struct test::BarraDoPlayerAoVivoTestAccess;

 public:
  BarraDoPlayerAoVivo(bool mudo, double volume, bool tocando, AcoesDaBarraAoVivo acoes);
  // The screen's values changed.
  void definir(bool mudo, double volume, bool tocando);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  AcoesDaBarraAoVivo acoes_;
  ui_kit::BotaoDeIconeDesktop tocar_, anterior_, proximo_, mudo_;
  SliderDeVolumeAoVivo slider_;
  ui_kit::BotaoDeIconeDesktop telaCheia_;
  std::string iconeDoMudo_, iconeDeTocar_;
};

}  // namespace narvo::browse
