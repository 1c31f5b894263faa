#pragma once
// The guide card's programme texts, progress and coming rows as the tests reach them: test support, outside the product class.
#include <gtkmm/label.h>

#include <optional>
#include <vector>

#include "app/browse/ui/cartao_do_guia.hpp"

namespace narvo::browse::test {

struct CartaoDoGuiaTestAccess {
  using Card = CartaoDoGuia;
  static bool noGuide(const Card& c) { return c.semGuia_; }
  // The progress bar's value (none without a current programme).
  static std::optional<double> progress(const Card& c) { return c.progresso_; }
  static const Gtk::Label* title(const Card& c) { return c.titulo_; }
  static const Gtk::Label* time(const Card& c) { return c.horario_; }
  static const Gtk::Label* description(const Card& c) { return c.descricao_; }
  static const std::vector<Card::LinhaSeguinte>& nextRows(const Card& c) { return c.seguintes_; }
};

}  // namespace narvo::browse::test
