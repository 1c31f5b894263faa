#pragma once
// Pieces the favourites and agenda pages share: the page header (title over a grey line) and the
// centred empty state (an icon in a round badge, a title and a line of text). Managed widgets.
// Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace narvo::browse {

// Title (28 px bold) and, 6 px lower, the line (13.5 px grey) in a column.
Gtk::Box* cabecalhoDaPagina(Gtk::Label& titulo, Gtk::Label& linha);
// An 84 px round badge with the grey icon, the title (20 px semibold) 20 px below, the text
// (13.5 px grey) 6 px below that.
Gtk::Box* estadoVazio(const std::string& icone, int tamanhoDoIcone, const std::string& titulo, const std::string& texto);

}  // namespace narvo::browse
