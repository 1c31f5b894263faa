#pragma once
// The Material icons that the kit's controls and every screen place in labels. Main thread.
#include <gtkmm/label.h>

#include <string>

namespace narvo::ui_kit {

// A Material icon (ligature name such as "close", or "…_outlined" / "…_rounded" for those
// faces) at one of tamanhosDeIcone. Managed.
Gtk::Label* criarIcone(const std::string& nome, int tamanho);
// Shows another icon in a label made by criarIcone, in the face its name asks for.
void mostrarIcone(Gtk::Label& rotulo, const std::string& nome);

}  // namespace narvo::ui_kit
