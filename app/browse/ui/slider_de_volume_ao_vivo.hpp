#pragma once
// The live page's volume slider. Main thread.
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>

#include <functional>

namespace narvo::browse {

// A horizontal 0..1 slider drawn by hand: a 3 px track, the filled part white, a 12 px knob.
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

}  // namespace narvo::browse
