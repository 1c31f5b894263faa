#pragma once
// Wheel steps on a scrolled window glide to their target (280 ms) and quick steps add up; every
// other kind of scrolling (scroll bar drags, keys, touchpad kinetic) starts the next step afresh.
// Main thread only; lives as long as the scrolled window (hold it beside it).
#include <gtkmm/scrolledwindow.h>

#include "app/ui_kit/posicao_de_rolagem_suave.hpp"

namespace narvo::ui_kit {

class RolagemSuaveDesktop {
 public:
  // One notch of the wheel, in logical pixels.
  static constexpr double passoDaRoda = 100;

  RolagemSuaveDesktop(Gtk::ScrolledWindow& janela, Gtk::Orientation orientacao = Gtk::ORIENTATION_VERTICAL,
                      double fatorDeVelocidade = 1.0);
  ~RolagemSuaveDesktop();
  RolagemSuaveDesktop(const RolagemSuaveDesktop&) = delete;
  RolagemSuaveDesktop& operator=(const RolagemSuaveDesktop&) = delete;

  const PosicaoDeRolagemSuave& posicao() const { return posicao_; }
  // Applies a wheel delta in logical pixels (what the scroll handler does).
  void rolar(double deltaLogico);
  // A horizontal list inside a vertical page: plain vertical wheel steps go on to the nearest
  // scrolled window above it (the page scrolls); horizontal steps and Shift+wheel move the list.
  void definirRodaVerticalParaAPagina(bool ligado) { rodaVerticalParaAPagina_ = ligado; }
  bool rodaVerticalParaAPagina() const { return rodaVerticalParaAPagina_; }

 private:
  bool aoRolar(GdkEventScroll* ev);
  void sincronizarExtensao();
  Glib::RefPtr<Gtk::Adjustment> ajuste() const;

  Gtk::ScrolledWindow& janela_;
  Gtk::Orientation orientacao_;
  PosicaoDeRolagemSuave posicao_;
  guint tick_ = 0;
  double ultimoDefinido_ = -1;
  bool rodaVerticalParaAPagina_ = false;
  sigc::connection rolagem_, valor_;
};

}  // namespace narvo::ui_kit
