#pragma once
// What the tests read of DialogoDeDocumentoLegal: test support, outside the product class.
#include "app/ui_kit/ui/dialogo_de_documento_legal.hpp"

namespace narvo::ui_kit::test {

struct DialogoDeDocumentoLegalTestAccess {
  static int readsStarted(const DialogoDeDocumentoLegal& t) { return t.leituras_; }
  static Gtk::Label& errorLabel(DialogoDeDocumentoLegal& t) { return t.erro_; }
};

}  // namespace narvo::ui_kit::test
