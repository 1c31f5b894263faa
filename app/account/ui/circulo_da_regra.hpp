#pragma once
// One rule's circle in the password checklist. Main thread only.
#include <gtkmm/drawingarea.h>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::account {

// One rule's circle: transparent with a thin border when not met, green with a check mark when
// met; a change crossfades over 120 ms on the frame clock.
class CirculoDaRegra : public Gtk::DrawingArea {
 public:
  CirculoDaRegra();
  void definirCumprida(bool cumprida, bool animar = true);
  bool cumprida() const { return cumprida_; }
  // 0 (not met) .. 1 (met), as drawn now.
  double progresso() const { return progresso_; }
  bool animando() const { return tique_.running(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool cumprida_ = false;
  double progresso_ = 0;
  double de_ = 0;
  ui_kit::FrameTicker tique_{*this};
};

}  // namespace narvo::account
