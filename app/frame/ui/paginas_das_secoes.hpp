#pragma once
// The section page builder of the shell: one entry per SecaoDesktop. The browse, library and
// settings screens take their section's place in the table (paginas_das_secoes.cpp); a section
// without a page shows a plain placeholder with its label. Main thread only.
#include <gtkmm/widget.h>

#include <memory>

#include "app/shell/navegacao_desktop.hpp"

namespace narvo::frame {

std::unique_ptr<Gtk::Widget> construirPaginaDaSecao(Gtk::Widget& contexto, shell::SecaoDesktop secao);

// The placeholder ("secao_vazia"): the section's icon and label, centred.
std::unique_ptr<Gtk::Widget> paginaProvisoria(shell::SecaoDesktop secao);

}  // namespace narvo::frame
