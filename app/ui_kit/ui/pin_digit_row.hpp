#pragma once
#include <gtkmm/drawingarea.h>

#include <array>

#include "app/ui_kit/pin_do_dialogo.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

namespace test {
struct PinDigitRowTestAccess;
}

// The four boxes, drawn by hand; each change of a box fades over 120 ms.
class PinDigitRow : public Gtk::DrawingArea {
  // The tests reach its state through it.
  friend struct test::PinDigitRowTestAccess;

 public:
  PinDigitRow();
  ~PinDigitRow() override;
  void setDigits(int typed, bool error);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  struct Shown {
    double r, g, b, a, width, dot;
  };
  static Shown fromAppearance(const PinBoxAppearance& a);
  std::array<PinBoxAppearance, kDigitosDoPin> target_{};
  std::array<Shown, kDigitosDoPin> from_{}, shown_{};
  FrameTicker ticker_{*this};
  bool started_ = false;
};

}  // namespace narvo::ui_kit
