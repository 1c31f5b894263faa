#pragma once
// What the small components around form fields share (AvisoEmLinha, LinkDeTexto, PassoNumerado):
// the line height of their labels and their stylesheet rules. Main thread only.
#include <gtkmm/label.h>

#include <string>

namespace narvo::ui_kit {

// Line height of a label's text as a factor of its font size.
void definirAlturaDaLinha(Gtk::Label& rotulo, double fator);

std::string cssDePecasDeFormulario(double zoom);

}  // namespace narvo::ui_kit
