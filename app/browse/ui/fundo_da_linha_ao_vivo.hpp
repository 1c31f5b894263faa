#pragma once
// The background of the live screens' list rows. Main thread.
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::browse {

// The background both rows draw: white 12 % selected, 9 % focused, 6 % hovered, else none,
// eased over 120 ms; a white 28 % border while selected.
class FundoDaLinhaAoVivo : public ui_kit::AreaInterativaDesktop {
 public:
  FundoDaLinhaAoVivo();
  bool selecionada() const { return selecionada_; }

 protected:
  // The background's white now, eased (0 when none).
  double opacidadeDoFundo() const { return atual_; }
  void definirSelecionada(bool selecionada);
  void aoMudarEstado(const ui_kit::EstadoDaInteracao& e);
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void animarPara(double alvo);
  bool selecionada_ = false;
  ui_kit::EstadoDaInteracao estado_;
  double atual_ = 0, de_ = 0, alvo_ = 0;
  ui_kit::FrameTicker tique_{*this};
};

}  // namespace narvo::browse
