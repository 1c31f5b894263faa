#pragma once
// A folder row's labels as the tests reach them: test support, outside the product class.
#include <gtkmm/label.h>

#include "app/browse/ui/linha_de_pasta.hpp"

namespace narvo::browse::test {

struct LinhaDePastaTestAccess {
  using Row = LinhaDePasta;
  static const Gtk::Label& title(const Row& r) { return r.titulo_; }
  static const Gtk::Label& count(const Row& r) { return r.contagem_; }
  static const Gtk::Label& icon(const Row& r) { return r.icone_; }
  // The equalizer keyed "pasta_tocando" while a channel of this folder plays.
  static const Gtk::Label* playing(const Row& r) { return r.tocando_.get_visible() ? &r.tocando_ : nullptr; }
  static const Gtk::Label& trailing(const Row& r) { return r.final_; }
};

}  // namespace narvo::browse::test
