#pragma once
// What the tests read of SinopseExpansivel: test support, outside the product class.
#include "app/ui_kit/ui/sinopse_expansivel.hpp"

namespace narvo::ui_kit::test {

struct SinopseExpansivelTestAccess {
  static bool expanded(const SinopseExpansivel& t) { return t.expandida_; }
  static bool hasToggle(const SinopseExpansivel& t) { return t.alternador_.get_visible(); }
  static AreaInterativaDesktop& toggle(SinopseExpansivel& t) { return t.alternador_; }
  static Gtk::Label& toggleLabel(SinopseExpansivel& t) { return t.rotuloDoAlternador_; }
  static Gtk::Label& textLabel(SinopseExpansivel& t) { return t.texto_; }
  static LineClip& clip(SinopseExpansivel& t) { return t.recorte_; }
};

}  // namespace narvo::ui_kit::test
