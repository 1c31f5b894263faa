/*
 * Holds the table that maps a section's name to the function building its page, and the small
 * helpers those pages share for titles and titled columns. The builders are declared here by hand,
 * so a signature that differs from its definition shows up only at link time.
 */
#include "app/ui_kit/demo/secoes.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::ui_kit::demo {

// One declaration and one entry per section file.
Gtk::Widget* secaoFormularios(DesktopNavigator& nav, const std::vector<std::string>& argumentos);
Gtk::Widget* secaoDetalhes(DesktopNavigator& nav, const std::vector<std::string>& argumentos);
Gtk::Widget* secaoMarkdown(DesktopNavigator& nav, const std::vector<std::string>& argumentos);
Gtk::Widget* secaoAnimados(DesktopNavigator& nav, const std::vector<std::string>& argumentos);

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<DemoSection>& secoesDaDemo() {
  static const std::vector<DemoSection> secoes = {
      {"formularios", &secaoFormularios},
      {"detalhes", &secaoDetalhes},
      {"markdown", &secaoMarkdown},
      {"animados", &secaoAnimados},
  };
  return secoes;
}

Gtk::Widget* tituloDaSecao(const std::string& texto) {
  auto* l = Gtk::manage(new Gtk::Label(texto));
  l->set_xalign(0);
  auto p = Gtk::CssProvider::create();
  p->load_from_data("* { color: #7C7C88; font-size: 12px; font-weight: 600; }");
  // The provider is attached to this label's context alone, so the "*" selector does not restyle
  // other widgets.
  l->get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
  return l;
}

Gtk::Box* coluna(const std::string& titulo, Gtk::Widget& conteudo, int espaco) {
  auto* c = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(espaco)));
  c->pack_start(*tituloDaSecao(titulo), Gtk::PACK_SHRINK);
  c->pack_start(conteudo, Gtk::PACK_SHRINK);
  return c;
}

}  // namespace narvo::ui_kit::demo
