#pragma once
#include <gtkmm/drawingarea.h>

#include <array>

#include "app/ui_kit/pin_do_dialogo.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

// The four boxes, drawn by hand; each change of a box fades over 120 ms.
class PinDigitRow : public Gtk::DrawingArea {
 public:
  PinDigitRow();
  ~PinDigitRow() override;
  void definir(int digitados, bool erro);
  const PinBoxAppearance& alvo(int i) const { return alvo_[i]; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  struct Mostrada {
    double r, g, b, a, largura, ponto;
  };
  static Mostrada deAparencia(const PinBoxAppearance& a);
  std::array<PinBoxAppearance, kDigitosDoPin> alvo_{};
  std::array<Mostrada, kDigitosDoPin> de_{}, mostrada_{};
  FrameTicker tique_{*this};
  bool iniciada_ = false;
};

}  // namespace narvo::ui_kit
