#pragma once
// The pieces drawn on and around content cards: the bar of the programme on air, the status
// badge, the position number of the top rows and the scroll arrows of a row. Sizes are logical
// px drawn at the interface zoom; their stylesheet rules are in cssDePecas (pecas_de_detalhe.hpp).
// Main thread.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <chrono>
#include <functional>
#include <string>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/regras_das_pecas.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

class BotaoDeIconeDesktop;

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

// A 22 px circle, black 70 %, a 1.4 px border of `cor` at 90 %, the icon at 13 px in `cor`.
class SeloDeEstado : public Gtk::DrawingArea {
 public:
  SeloDeEstado(std::string icone, Cor cor);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string icone_;
  Cor cor_;
};

// The big number at the bottom-left corner of a top-row poster (the caller puts it in the
// poster's overlay; it aligns itself there).
class NumeroDaPosicao : public Gtk::Box {
 public:
  explicit NumeroDaPosicao(int posicao);
  std::string texto() const { return rotulo_.get_text(); }

 private:
  Gtk::Label rotulo_;
};

// A row's scroll arrow over its full height at one edge (lado -1 left, +1 right): an edge
// gradient and a round chevron button near the bottom. It fades over 120 ms to visible or not,
// and takes no pointer or focus while not visible: clicks on it then do nothing.
class SetaDaFileira : public Gtk::Box {
 public:
  SetaDaFileira(int lado, bool visivel, std::function<void()> aoClicar);
  ~SetaDaFileira() override;

  void definirVisivel(bool visivel);
  bool visivel() const { return visivel_; }
  // The opacity drawn now (between 0 and 1 during a fade).
  double opacidadeAtual() const { return opacidade_; }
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
