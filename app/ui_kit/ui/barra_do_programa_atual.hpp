#pragma once
#include <gtkmm/drawingarea.h>

#include <chrono>

#include "app/ui_kit/regras_das_pecas.hpp"

namespace narvo::ui_kit {

// 3 px, rounded ends, white 12 % track, brand-red bar. The value is taken once, at `agora`; the
// bar has no timer: the card that shows it is built again to move it.
class BarraDoProgramaAtual : public Gtk::DrawingArea {
 public:
  explicit BarraDoProgramaAtual(const HorarioDoPrograma& programa,
                                std::chrono::system_clock::time_point agora = std::chrono::system_clock::now());
  double valor() const { return valor_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double valor_;
};

}  // namespace narvo::ui_kit
