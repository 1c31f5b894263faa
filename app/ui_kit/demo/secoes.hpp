#pragma once
// The demo's extra pages: `narvo-uikit-demo --secao=NAME` shows one of them instead of the kit
// page. Each section file adds one entry to secoesDaDemo() in secoes.cpp. A section reads its own
// flags from the command line (for example one that opens a dialog at start).
#include <gtkmm/box.h>
#include <gtkmm/widget.h>

#include <string>
#include <vector>

#include "app/ui_kit/ui/desktop_navigator.hpp"

namespace narvo::ui_kit::demo {

struct DemoSection {
  const char* nome;
  // Builds the page content (managed by the caller's container). Main thread.
  Gtk::Widget* (*construir)(DesktopNavigator& nav, const std::vector<std::string>& argumentos);
};

const std::vector<DemoSection>& secoesDaDemo();

// A section title in the demo's look.
Gtk::Widget* tituloDaSecao(const std::string& texto);

// A section title over `conteudo`, `espaco` (logical px) apart.
Gtk::Box* coluna(const std::string& titulo, Gtk::Widget& conteudo, int espaco = 8);

}  // namespace narvo::ui_kit::demo
