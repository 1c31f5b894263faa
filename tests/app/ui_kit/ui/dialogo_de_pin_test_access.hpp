#pragma once
// What the tests read of DialogoDePin: test support, outside the product class.
#include "app/ui_kit/ui/dialogo_de_pin.hpp"

namespace narvo::ui_kit::test {

struct DialogoDePinTestAccess {
  static PinDoDialogo& logic(DialogoDePin& t) { return *t.logica_; }
  // What the status line shows: the countdown or error text, "" for the spinner or nothing.
  static std::string statusText(const DialogoDePin& t) { return t.textoDoStatus(); }
  static bool spinnerVisible(const DialogoDePin& t) { return t.spinnerVisivel(); }
  static std::string shownSubtitle(const DialogoDePin& t) { return t.subtituloVisivel(); }
  // The shake's current shift in GTK pixels.
  static int appliedOffset(const DialogoDePin& t) { return t.deslocamento_; }
};

}  // namespace narvo::ui_kit::test
