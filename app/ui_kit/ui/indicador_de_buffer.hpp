#pragma once
// The round indicator the player centres over the picture while the stream buffers: a 64 px
// circle of black at 55 % holding a white indeterminate spinner (3 px stroke, 18 px inside the
// circle's edge). It turns on frame-clock ticks while mapped. Main thread.
#include <gtkmm/drawingarea.h>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

inline constexpr double kLadoDoIndicadorDeBuffer = 64;
inline constexpr double kRecuoDoGiroDeBuffer = 18;
inline constexpr double kTracoDoGiroDeBuffer = 3;

// The spinner's arc at `tempoUs` since it started: start angle and sweep, radians clockwise
// from 3 o'clock. The tail chases the head once every 1333 ms while the whole turns.
struct SpinnerArc {
  double start;
  double sweep;
};
SpinnerArc arcoDoGiro(gint64 tempoUs);

namespace test {
struct IndicadorDeBufferTestAccess;
}

class IndicadorDeBuffer : public Gtk::DrawingArea {
  // The tests reach its state through it.
  friend struct test::IndicadorDeBufferTestAccess;

 public:
  IndicadorDeBuffer();
  ~IndicadorDeBuffer() override;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void on_map() override;
  void on_unmap() override;
  void on_style_updated() override;

 private:
  FrameTicker tique_{*this};
  gint64 agora_ = 0;
};

}  // namespace narvo::ui_kit
