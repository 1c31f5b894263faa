#pragma once
// What poster and channel cards share while hovered or focused: the raise (0 at rest, 1 raised,
// 200 ms with an ease-out cubic curve on the widget's frame clock, reversed from where it is),
// the soft shadow under a rounded box and the white focus ring around it. Main thread.
#include <cairomm/context.h>
#include <gtkmm/widget.h>

#include <functional>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::browse {

class ElevacaoDoCartao {
 public:
  // `redesenhar` runs on every frame of a run (the owner queues its drawing).
  ElevacaoDoCartao(Gtk::Widget& widget, std::function<void()> redesenhar);

  // Moves towards raised or rest; nothing when already going there. Unmapped: jumps.
  void elevar(bool elevado);
  // Ends a run where it was going, at once (a card re-pointed at another item).
  void saltar();
  double valor() const { return valor_; }
  bool elevado() const { return alvo_; }
  bool animando() const { return tique_.running(); }

 private:
  Gtk::Widget& widget_;
  std::function<void()> redesenhar_;
  bool alvo_ = false;
  double valor_ = 0;
  ui_kit::FrameTicker tique_;
};

// A shadow of a w x h box of corner radius r (device px, at the current origin): black at
// `alfa`, blurred by `desfoque` px and dropped `queda` px. The blurred masks are cached by size.
void desenharSombra(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double r, double desfoque,
                    double queda, double alfa);

// The keyboard focus ring: `largura` wide, `folga` outside the w x h box, following its radius.
void desenharAnelDeFoco(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double r, double largura,
                        double folga, double alfa);

}  // namespace narvo::browse
