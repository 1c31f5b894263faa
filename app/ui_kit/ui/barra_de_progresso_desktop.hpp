/*
 * Declares a progress bar that keeps its target apart from the fraction drawn now, so that the
 * ticker can ease one towards the other.
 */
#pragma once
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

namespace test {
struct BarraDeProgressoDesktopTestAccess;
}

// value absent = indeterminate.
class BarraDeProgressoDesktop : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::BarraDeProgressoDesktopTestAccess;

 public:
  explicit BarraDeProgressoDesktop(std::optional<double> valor = std::nullopt, bool mostrarPorcentagem = true);
  void definirValor(std::optional<double> valor);

 private:
  bool desenhar(const Cairo::RefPtr<Cairo::Context>& cr);
  void iniciarAnimacao();
  std::optional<double> valor_;
  bool mostrarPorcentagem_;
  Gtk::DrawingArea barra_;
  Gtk::Label porcentagem_;
  // The fraction drawn now, and the one the current run started from.
  double mostrado_ = 0, de_ = 0;
  // Declared after barra_, which it is bound to, so it is destroyed first.
  FrameTicker tique_{barra_};
};

}  // namespace narvo::ui_kit
