#pragma once
#include <gtkmm/box.h>

#include <functional>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

class BotaoDeIconeDesktop;

namespace test {
struct SetaDaFileiraTestAccess;
}

// A row's scroll arrow over its full height at one edge (lado -1 left, +1 right): an edge
// gradient and a round chevron button near the bottom. It fades over 120 ms to visible or not,
// and takes no pointer or focus while not visible: clicks on it then do nothing.
class SetaDaFileira : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::SetaDaFileiraTestAccess;

 public:
  SetaDaFileira(int lado, bool visivel, std::function<void()> aoClicar);
  ~SetaDaFileira() override;

  void definirVisivel(bool visivel);
  bool visivel() const { return visivel_; }
  BotaoDeIconeDesktop& botao() { return *botao_; }

 private:
  void aplicarEntrada();
  void animar();
  int lado_;
  bool visivel_;
  std::function<void()> aoClicar_;
  BotaoDeIconeDesktop* botao_;
  double opacidade_;
  double opacidadeInicial_ = 0;
  FrameTicker tique_{*this};
};

}  // namespace narvo::ui_kit
