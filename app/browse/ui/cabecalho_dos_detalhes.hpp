#pragma once
// The movie and series pages' header over its background. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <optional>
#include <string>

#include "app/browse/detalhes_do_conteudo.hpp"

namespace narvo::browse {

// The header: the background of `altura`, and in front of it (48 px from the sides, 96 px from
// the top) the poster and the text column, which the page fills.
class CabecalhoDosDetalhes : public Gtk::Overlay {
 public:
  CabecalhoDosDetalhes(const ValoresDoCabecalho& valores, double altura);
  // Replaces the poster (its progress bar changed).
  void definirCapa(std::optional<std::string> url, const std::string& titulo, std::optional<double> progresso);
  Gtk::Box& coluna() { return coluna_; }

 private:
  Gtk::Box linha_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box lugarDaCapa_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box coluna_{Gtk::ORIENTATION_VERTICAL};
};

}  // namespace narvo::browse
