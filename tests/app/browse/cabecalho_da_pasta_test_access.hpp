#pragma once
// The folder header's labels as the tests reach them: test support, outside the product class.
#include <gtkmm/label.h>

#include "app/browse/ui/cabecalho_da_pasta.hpp"

namespace narvo::browse::test {

struct CabecalhoDaPastaTestAccess {
  using Header = CabecalhoDaPasta;
  static const Gtk::Label& title(const Header& h) { return h.titulo_; }
  static const Gtk::Label& count(const Header& h) { return h.contagem_; }
  // The icon box keyed "cabecalho_da_pasta_icone" (none outside a folder).
  static const Gtk::Widget* iconBox(const Header& h) { return h.caixaDoIcone_.get_visible() ? &h.caixaDoIcone_ : nullptr; }
  static const Gtk::Label& icon(const Header& h) { return h.icone_; }
};

}  // namespace narvo::browse::test
