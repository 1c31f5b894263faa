// narvo-details-demo: the movie and series pages over the fixture catalogue with the real
// providers (the fake Xtream-style server answers the movie and series info), for looking at
// them as a person would, keyboard and mouse included. Escape and Alt+Left go back.
//   --filme / --serie   which page opens (the movie with saved progress by default)
//   --falha             the series info fails (the error box)
//   --rolar=Y           scrolls the page to Y before the capture
//   --zoom=F  --janela=WxH  --en  --captura=FILE.png (after --espera ms, 2500)
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <fstream>
#include <iostream>
#include <string>

#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/movie_details_screen.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/shell/ui/content_navigator_mount.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/browse/detalhes_de_exemplo.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/demo_program.hpp"

using namespace narvo;

namespace {

browse::MolduraDosDetalhes* acharPagina(Gtk::Widget* w) {
  if (auto* p = dynamic_cast<browse::MolduraDosDetalhes*>(w)) return p;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (Gtk::Widget* filho : c->get_children())
      if (auto* p = acharPagina(filho)) return p;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  narvo::test::DemoArgs args;
  args.janelaW = 1280;
  args.janelaH = 800;
  std::string qual = "filme";
  double rolar = 0;
  bool falha = false;
  const bool lidos = narvo::test::readDemoArgs(argc, argv, "narvo-details-demo", args, [&](const std::string& a) {
    if (auto v = narvo::test::demoFlag(a, "--rolar=")) rolar = std::stod(*v);
    else if (a == "--filme") qual = "filme";
    else if (a == "--serie") qual = "serie";
    else if (a == "--falha") falha = true;
    else return false;
    return true;
  });
  if (!lidos) return 2;
  auto& [captura, espera, zoom, ingles, w, h] = args;
  narvo::test::startDemoToolkit(argv, zoom, ingles ? "en" : "pt");
  browse::instalarTelasDeDetalhes();

  browse::test::CatalogoDeExemplo catalogo;
  if (falha) {
    narvo::test::FakeFault f;
    f.status = 500;
    catalogo.servidor.setFault("get_series_info", f);
  }
  auto& raiz = ui_kit::ProviderScope::root();
  auto preferencias = std::make_shared<shell::PreferenciasDesktop>(*catalogo.prefs);
  raiz.install(preferencias);
  auto navegacao = std::make_shared<shell::NavegacaoDesktop>();
  raiz.install(navegacao);

  auto indice = browse::test::prepararDetalhes(catalogo);

  Gtk::Window janela;
  janela.set_default_size(w, h);
  janela.set_title("narvo-details-demo");
  ui_kit::estiloProprio(janela, "background-color: #0B0B0D;");
  ui_kit::DesktopNavigator nav(true);
  janela.add(nav);
  shell::ContentNavigatorMount montagem(*navegacao, nav);
  auto base = std::make_unique<Gtk::Label>("Narvo");
  nav.push("/", std::move(base), ui_kit::PageTransition::none);
  janela.show_all();
  // The shell's Escape and Alt+Left.
  janela.signal_key_press_event().connect(
      [navegacao](GdkEventKey* ev) {
        const bool alt = ev->state & GDK_MOD1_MASK;
        if (ev->keyval == GDK_KEY_Escape || (alt && ev->keyval == GDK_KEY_Left)) {
          if (!navegacao->semPaginas()) navegacao->voltar();
          return true;
        }
        return false;
      },
      false);

  Glib::signal_timeout().connect_once(
      [&] {
        auto item = qual == "serie" ? indice->itemById(catalogue::TipoDeItem::serie, "30001")
                                    : indice->itemById(catalogue::TipoDeItem::filme, "200001");
        if (item) core::detach(browse::ContentActions::openContent(&nav, *item), "demo");
      },
      100);
  if (rolar > 0) {
    Glib::signal_timeout().connect_once(
        [&] {
          if (auto* p = acharPagina(&janela)) p->rolagem().get_vadjustment()->set_value(rolar);
        },
        std::max(200, espera - 600));
  }
  narvo::test::saveDemoWindowAfter(janela, captura, espera);
  narvo::test::runDemo(janela);
  raiz.clear();
  return 0;
}
