#pragma once
// Main thread only.
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <string>

namespace narvo::library {

// One line of text drawn by hand at a fixed height: changing it redraws the line only, where a
// label would lay the whole list out again on every progress event. Ellipsized, tabular figures.
class LinhaDeTextoFixa : public Gtk::DrawingArea {
 public:
  LinhaDeTextoFixa(double tamanhoLogico, std::uint32_t cor);
  void definirTexto(const std::string& texto);
  const std::string& texto() const { return texto_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Glib::RefPtr<Pango::Layout> layout();
  double tamanho_;
  std::uint32_t cor_;
  std::string texto_;
};

}  // namespace narvo::library
