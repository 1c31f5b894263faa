#pragma once
// A channel row's programme, guide lookups and labels as the tests reach them: test support, outside the product class.
#include <gtkmm/label.h>

#include <optional>

#include "app/browse/ui/linha_de_canal.hpp"

namespace narvo::browse::test {

struct LinhaDeCanalTestAccess {
  using Row = LinhaDeCanal;
  static const std::optional<sources::EpgProgramme>& programme(const Row& r) { return r.programa_; }
  // Guide lookups so far (one per binding and per guide notification while mapped).
  static int guideLookups(const Row& r) { return r.consultas_; }
  static const Gtk::Label& number(const Row& r) { return r.numero_; }
  static const Gtk::Label& name(const Row& r) { return r.nome_; }
  static const Gtk::Label& programmeLine(const Row& r) { return r.programaRotulo_; }
  static bool showsEqualizer(const Row& r) { return r.equalizador_.get_visible(); }
  static bool showsStar(const Row& r) { return r.estrela_.get_visible(); }
  static double backgroundOpacity(const Row& r) { return r.opacidadeDoFundo(); }
};

}  // namespace narvo::browse::test
