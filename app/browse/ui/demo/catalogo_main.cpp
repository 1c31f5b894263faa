// narvo-catalogue-demo: the movies page, a category page or the search dialog over a generated
// catalogue (in memory), with real preferences, parental control and navigation, for looking at
// them as a person would and for the page benchmark.
//   --pagina=filmes|series|categoria|busca   what to show (filmes)
//   --filmes=N --series=N --canais=N --categorias=N   the catalogue (2000, 300, 300, 60)
//   --janela=WxH  --zoom=F  --en  --pin (a PIN with parental control and the adult filter on)
//   --busca=TEXT  the dialog's initial text  --recentes=a,b,c  stored recent searches
//   --captura=FILE.png  saves the window after --espera ms (1500) and quits
//   --medir       prints the time from making the page to its first frame with cards, and quits
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/browse/buscas_recentes.hpp"
#include "app/browse/ui/poster_grid.hpp"
#include "app/browse/ui/search_screen.hpp"
#include "app/browse/ui/catalog_screen.hpp"
#include "app/browse/ui/category_screen.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/browse/demo_parental.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/demo_program.hpp"

using namespace narvo;
using engine::EncodableList;
using engine::EncodableMap;

namespace {

// Copies the maps into the list form that fromEncodable takes and returns the rows as shared,
// read-only data for the index.
catalogue::RowsPtr linhas(const std::vector<EncodableMap>& maps) {
  EncodableList list(maps.begin(), maps.end());
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(list));
}

// Makes n rows with ids from 1 to n. The generator is seeded by the caller, so the same arguments
// give the same catalogue on each run of a build, which keeps captures and timings comparable.
// categorias must be at least 1, because it is used as a divisor.
std::vector<EncodableMap> gerar(int n, int categorias, const char* idKey, const char* rotulo, std::uint32_t semente) {
  static const char* palavras[] = {"Ação", "Noite", "Sombra", "Matrix", "Coração", "Estrela", "Guerra", "Pássaro",
                                   "Cidade", "Fogo", "Rio", "Mar", "Lua", "Sol", "Tempo", "Vida", "Duna", "Império"};
  static const char* nomesDeCategoria[] = {"Lançamentos", "Ação", "Comédia", "Drama", "Terror", "Ficção Científica",
                                           "Documentários", "Animação", "Romance", "Suspense", "Família", "Nacionais"};
  std::mt19937 rnd(semente);
  std::vector<EncodableMap> out;
  for (int i = 0; i < n; ++i) {
    const int c = i % categorias;
    // The category number picks the name: 24 gives "Adultos XXX 1" and 49 gives "Adultos XXX 2", 0
    // to 11 take the fixed names, and the others become the label plus the number, such as "Filmes
    // 13".
    std::string categoria = c % 25 == 24 ? "Adultos XXX " + std::to_string(c / 25 + 1)
                            : c < 12    ? std::string(nomesDeCategoria[c])
                                        : std::string(rotulo) + " " + std::to_string(c);
    std::string nome = std::string(palavras[rnd() % 18]) + " " + palavras[rnd() % 18];
    // Every third title gets a number, as a sequel would: rows 0, 3 and 6 get 2, 5 and 8, and row
    // 9 gets 2 again.
    if (i % 3 == 0) nome += " " + std::to_string(i % 9 + 2);
    EncodableMap m{{idKey, i + 1}, {"name", nome}, {"category_name", categoria}, {"num", i + 1}};
    m.emplace("added", std::to_string(1'600'000'000 + static_cast<int>(rnd() % 100'000'000)));
    // Rating is left out on every fourth row and year on every third, so the pages also meet items
    // without them. Ratings run from 0.0 to 9.9 and years from 1970 to 2024. Each value draws from
    // the same generator, so adding or dropping a draw changes all the rows after it.
    if (i % 4) m.emplace("rating", std::to_string(rnd() % 100 / 10.0));
    if (i % 3) m.emplace("year", static_cast<std::int64_t>(1970 + rnd() % 55));
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  narvo::test::DemoArgs args;
  args.espera = 1500;
  args.janelaW = 1280;
  args.janelaH = 800;
  std::string pagina = "filmes", busca;
  std::vector<std::string> recentes;
  int filmes = 2000, series = 300, canais = 300, categorias = 60;
  bool pin = false, medir = false;
  const bool lidos = narvo::test::readDemoArgs(argc, argv, "narvo-catalogue-demo", args, [&](const std::string& a) {
    using narvo::test::demoFlag;
    if (auto v = demoFlag(a, "--pagina=")) pagina = *v;
    else if (auto v = demoFlag(a, "--filmes=")) filmes = std::stoi(*v);
    else if (auto v = demoFlag(a, "--series=")) series = std::stoi(*v);
    else if (auto v = demoFlag(a, "--canais=")) canais = std::stoi(*v);
    else if (auto v = demoFlag(a, "--categorias=")) categorias = std::stoi(*v);
    else if (auto v = demoFlag(a, "--busca=")) busca = *v;
    else if (auto v = demoFlag(a, "--recentes=")) {
      std::stringstream ss(*v);
      // "a,,b" yields an empty middle entry, while a comma at the very end adds nothing.
      for (std::string r; std::getline(ss, r, ',');) recentes.push_back(r);
    } else if (a == "--pin") pin = true;
    else if (a == "--medir") medir = true;
    else return false;
    return true;
  });
  if (!lidos) return 2;
  auto& [captura, espera, zoom, ingles, w, h] = args;
  narvo::test::startDemoToolkit(argv, zoom, ingles ? "en" : "pt");

  narvo::test::TempDir pasta;
  auto prefs = browse::test::esperar(core::AppPreferences::open(pasta.path() / "preferences.json"));
  // Goes through the list backwards, so the first search named on the command line is the last one
  // remembered.
  for (auto it = recentes.rbegin(); it != recentes.rend(); ++it) browse::rememberRecentSearch(*prefs, *it);
  auto settingsProvider = std::make_shared<core::SettingsProvider>(*prefs);
  auto& raiz = ui_kit::ProviderScope::root();
  raiz.install(settingsProvider);

  auto parental = narvo::test::demoParentalProvider(*prefs, pasta.path(), {.pin = pin, .blockAdult = pin});
  raiz.install(parental);
  auto navegacao = std::make_shared<shell::NavegacaoDesktop>();
  raiz.install(navegacao);

  auto indice = std::make_shared<catalogue::CatalogIndex>(nullptr);
  // With 60 categories the films use all of them, the series 20 and the channels 15, so only the
  // films reach numbers 24 and 49, the adult ones. The lower bound of 1 matters for small values:
  // 2 / 3 is 0, which gerar would divide by. The three seeds differ, so the lists do not repeat
  // each other's titles.
  browse::test::esperar(indice->rebuildFrom(std::string("demo"), linhas(gerar(filmes, categorias, "stream_id", "Filmes", 1)),
                                            linhas(gerar(series, std::max(1, categorias / 3), "series_id", "Séries", 2)),
                                            linhas(gerar(canais, std::max(1, categorias / 4), "stream_id", "Canais", 3)),
                                            {}, {}, {}));
  raiz.install(indice);

  Gtk::Window janela;
  janela.set_default_size(w, h);
  janela.set_title("narvo-catalogue-demo");
  ui_kit::estiloProprio(janela, "background-color: #0B0B0D;");
  ui_kit::DesktopNavigator nav(true);
  janela.add(nav);
  janela.show_all();

  if (medir) {
    // As in the program: the window is up and drawn before a section's page is made.
    for (auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(800); std::chrono::steady_clock::now() < fim;)
      g_main_context_iteration(nullptr, FALSE);
  }
  std::unique_ptr<Gtk::Widget> tela;
  // Taken after the catalogue and window are ready, so both printed times cover just the page.
  const auto inicio = std::chrono::steady_clock::now();
  // The search dialog opens over the movies page, so "busca" builds that page too. A value other
  // than these three leads to the category page.
  if (pagina == "filmes" || pagina == "series" || pagina == "busca") {
    auto fontes = browse::fontesDoCatalogoDe(nav);
    tela = std::make_unique<browse::CatalogScreen>(pagina == "series" ? catalogue::TipoDeItem::serie : catalogue::TipoDeItem::filme,
                                                   fontes);
  } else {
    // Takes the second movie section, so the films must fill at least two.
    tela = std::make_unique<browse::CategoryScreen>(indice->movieSections().at(1), navegacao);
  }
  // This first figure covers construction alone; layout and drawing come later, in the after-paint
  // figure.
  if (medir)
    std::printf("page made in %.1f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
  tela->get_style_context()->add_class("nv-tela");
  // The navigator takes ownership of the page below; this pointer remains for the dialog and the
  // measurement.
  Gtk::Widget* contexto = tela.get();
  nav.push("/demo", std::move(tela), ui_kit::PageTransition::none);
  if (pagina == "busca") {
    // The delay lets the main loop start and show the page first. The text and the pointer are
    // captured by value, so the timer does not depend on main's variables.
    Glib::signal_timeout().connect_once([contexto, busca] { core::detach(browse::showSearchDialog(contexto, busca), "demo"); },
                                        200);
  }
  if (medir) {
    // The first frame painted once the grid has its cards.
    auto* relogio = gtk_widget_get_frame_clock(GTK_WIDGET(janela.gobj()));
    // The handler is passed to GTK as a plain C function pointer and so cannot capture anything;
    // these statics carry its state instead.
    static std::chrono::steady_clock::time_point comeco;
    static browse::CatalogScreen* medida;
    comeco = inicio;
    medida = dynamic_cast<browse::CatalogScreen*>(contexto);
    using AposPintar = void (*)(GdkFrameClock*, gpointer);
    AposPintar aposPintar = [](GdkFrameClock*, gpointer) {
      // The signal comes after every painted frame, so frames drawn before the items have loaded
      // or the grid has made cells are passed over.
      if (!medida || !medida->items() || medida->items()->empty() || medida->grid().liveCells() == 0) return;
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - comeco).count();
      std::printf("first frame with cards: %.1f ms after the page was made (%zu items, %zu cells)\n", ms,
                  medida->items()->size(), medida->grid().liveCells());
      // Clearing the pointer makes the handler return at once on any frame painted before the loop
      // ends, so the time is printed once.
      medida = nullptr;
      gtk_main_quit();
    };
    g_signal_connect(relogio, "after-paint", G_CALLBACK(aposPintar), nullptr);
  }
  narvo::test::saveDemoWindowAfter(janela, captura, espera);
  narvo::test::runDemo(janela);
  // The root scope outlives main's locals, and the providers in it were built over prefs, so it
  // lets go of them while prefs is still alive.
  raiz.clear();
  return 0;
}
