// narvo-downloads-demo: the downloads screen over the fixture catalogue, with real transfers
// from the fake server (slow bodies, one 404), completed movies and episodes on disk.
//   --zoom=F  --janela=WxH  --en  --captura=FILE.png (saves the window after --espera ms, quits)
//   --aba=fila|concluidos  --abrir=KEY (opens a series group)  --busca=TEXT  --espera=MS
//   --vazio (nothing downloaded)  --botoes (the movie and episode buttons above the screen)
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/browse/ui/content_actions.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/library/ui/downloads_screen.hpp"
#include "app/library/ui/episode_download_button.hpp"
#include "app/library/ui/movie_download_button.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/demo_program.hpp"

using namespace narvo;
namespace fs = std::filesystem;

namespace {

// Builds a finished download and also writes its file, so the item's path exists on disk. The file
// holds one short word while both byte counts take `bytes`, so the sizes given to the screen do
// not depend on the disk. `pasta` must already exist, because an output stream creates the file
// but not its directories.
library::DownloadItem concluido(const fs::path& pasta, std::string id, std::string tipo, std::string titulo,
                                std::optional<std::string> serieId, std::optional<std::string> serie,
                                std::optional<int> temporada, std::optional<int> episodio, std::string capa,
                                std::int64_t bytes, int minutosAtras) {
  library::DownloadItem d;
  d.id = std::move(id);
  d.contentType = std::move(tipo);
  d.contaId = browse::test::CatalogoDeExemplo::kConta;
  d.title = std::move(titulo);
  d.seriesId = std::move(serieId);
  d.seriesTitle = std::move(serie);
  d.seasonNumber = temporada;
  d.episodeNumber = episodio;
  d.streamUrl = "http://127.0.0.1:1/x/user/pass/1.mp4";
  d.fileExtension = "mp4";
  d.thumbnailUrl = std::move(capa);
  // Built from d.id, as the parameter `id` has been moved from by now.
  d.filePath = (pasta / (d.id + ".mp4")).string();
  // The temporary stream closes at the end of this statement, so the file is written out before
  // the item is returned.
  std::ofstream(*d.filePath) << "baixado";
  d.status = library::DownloadStatus::completed;
  d.progress = 1;
  d.totalBytes = bytes;
  d.downloadedBytes = bytes;
  // A larger `minutosAtras` makes an older item: 200 puts it 3 h 20 min in the past, 8 only eight
  // minutes.
  d.createdAt = std::chrono::system_clock::now() - std::chrono::minutes(minutosAtras);
  return d;
}

// Completed downloads on disk, then the saved list read again; transfers: slow movies, one that
// the server refuses.
void plantarDownloads(browse::test::CatalogoDeExemplo& catalogo) {
  const fs::path pasta = catalogo.arquivoBaixado.parent_path();
  auto capa = [&](int i) { return catalogo.imagens.url("/capa" + std::to_string(i) + ".png"); };
  // Ruptura has episodes in two seasons under one series id, while the Dark episode carries a
  // series title and no id, so both kinds of series data reach the screen.
  std::vector<library::DownloadItem> salvos = {
      concluido(pasta, "movie_101", "movie", "A Chegada", {}, {}, {}, {}, capa(0), 1'900'000'000, 30),
      concluido(pasta, "movie_104", "movie", "Um Filme Sem Ano Nem Nota Com Um Título Muito Comprido", {}, {}, {}, {},
                capa(2), 734'003'200, 90),
      concluido(pasta, "e2011", "episode", "Boas notícias sobre Marte", "201", "Ruptura", 1, 1, capa(4), 420'000'000, 10),
      concluido(pasta, "e2012", "episode", "Meio-irmãos", "201", "Ruptura", 1, 2, capa(4), 415'000'000, 9),
      concluido(pasta, "e2021", "episode", "Olá, Ms. Cobel", "201", "Ruptura", 2, 1, capa(4), 510'000'000, 8),
      concluido(pasta, "e9001", "episode", "Segredos", {}, "Dark", 1, 1, capa(5), 380'000'000, 200),
  };
  std::string lista = "[";
  // The text starts as "[", size 1, so the first item gets no comma and each later one does.
  for (const auto& s : salvos) lista += (lista.size() > 1 ? "," : "") + s.toJsonText();
  lista += "]";
  catalogo.prefs->setString(std::string(library::kDownloadsKeyPrefix) + browse::test::CatalogoDeExemplo::kConta, lista);
  // The list must be in the preferences before this switch away and back, since the second switch
  // is what loads it. Each switch is waited for before the code goes on.
  browse::test::esperar(catalogo.fila->switchUser(std::string()));
  browse::test::esperar(catalogo.fila->switchUser(std::string(browse::test::CatalogoDeExemplo::kConta)));

  // The served body and the faults have to be set before main enqueues 102, 103 and 105, or those
  // transfers would start against a server without them.
  catalogo.servidor.setMedia(narvo::test::generatedTransportStream(40000));
  catalogo.servidor.setFault("/movie/user/pass/102", narvo::test::parseFakeFault("slow-body:16384:60"));
  catalogo.servidor.setFault("/movie/user/pass/103", narvo::test::parseFakeFault("slow-body:16384:60"));
  catalogo.servidor.setFault("/movie/user/pass/105", narvo::test::parseFakeFault("status:404"));
  catalogo.paralelos = 3;
}

}  // namespace

// The order of the set-up matters: the catalogue comes first because the preferences are built on
// it, the services go into the root scope before widgets look for them, and the saved downloads
// are planted before the screen is made. What is put in process-wide places is taken out again at
// the end.
int main(int argc, char** argv) {
  narvo::test::DemoArgs args;
  // Defaults of this demo, set before the arguments are read so that a flag can replace them.
  args.espera = 3500;
  args.janelaW = 1280;
  args.janelaH = 800;
  std::string aba, abrir, busca;
  bool vazio = false, botoes = false;
  // The callback handles the flags that belong to this demo and returns false for an argument it
  // does not know.
  const bool lidos = narvo::test::readDemoArgs(argc, argv, "narvo-downloads-demo", args, [&](const std::string& a) {
    using narvo::test::demoFlag;
    if (auto v = demoFlag(a, "--aba=")) aba = *v;
    else if (auto v = demoFlag(a, "--abrir=")) abrir = *v;
    else if (auto v = demoFlag(a, "--busca=")) busca = *v;
    else if (a == "--vazio") vazio = true;
    else if (a == "--botoes") botoes = true;
    else return false;
    return true;
  });
  if (!lidos) return 2;
  // The names bind to the members of args by position, so a member added to or moved in DemoArgs
  // needs the same change here.
  auto& [captura, espera, zoom, ingles, janelaW, janelaH] = args;
  narvo::test::startDemoToolkit(argv, zoom, ingles ? "en" : "pt");

  browse::test::CatalogoDeExemplo catalogo;
  auto& raiz = ui_kit::ProviderScope::root();
  auto preferencias = std::make_shared<shell::PreferenciasDesktop>(*catalogo.prefs);
  raiz.install(preferencias);
  auto navegacao = std::make_shared<shell::NavegacaoDesktop>();
  raiz.install(navegacao);
  // The player is not part of this demo: a play request is printed.
  browse::installDownloadPlayback();
  // The queue must hold an item at startIndex, as it is indexed directly. The returned task is
  // already complete, so a caller that waits for it goes on at once.
  browse::aberturaDoPlayer() = [](shell::NavegacaoDesktop&, playback::PlaybackRequest pedido) {
    std::cout << "play: " << pedido.queue.size() << " item(s), from " << pedido.queue[pedido.startIndex].title << "\n";
    return core::Task<void>::fromValue();
  };

  if (!vazio) plantarDownloads(catalogo);

  Gtk::Window janela;
  janela.set_default_size(janelaW, janelaH);
  janela.set_title("narvo-downloads-demo");
  ui_kit::estiloProprio(janela, "background-color: #0B0B0D;");
  ui_kit::DesktopNavigator nav(true);
  janela.add(nav);
  // The raw pointer serves to fill the page; pagina owns it until push takes it over.
  auto pagina = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  Gtk::Box* caixa = pagina.get();
  if (botoes) {
    auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(16)));
    linha->set_margin_start(core::scaledPx(32));
    linha->set_margin_top(core::scaledPx(16));
    for (std::size_t i : {0u, 1u, 2u}) {
      auto filme = catalogo.filme(i);
      // filme is copied into the callback because the button calls it on a later click, when this
      // turn of the loop is long over.
      auto* b = Gtk::manage(new library::MovieDownloadButton(std::string(filme.progressId()), [filme, linha] {
        return browse::ContentActions::downloadMovie(linha, filme);
      }));
      linha->pack_start(*b, Gtk::PACK_SHRINK);
    }
    // e2011 and e2012 are among the planted episodes and e7777 is not, so the buttons meet both
    // cases; with --vazio none of the three is planted. The captured id points to a string
    // literal, which lives as long as the program, so a later click can still read it.
    for (const char* id : {"e2011", "e2012", "e7777"}) {
      auto* b = Gtk::manage(new library::EpisodeDownloadButton(id, [id] {
        library::DownloadItem d;
        d.id = id;
        d.contentType = "episode";
        d.title = "Episódio";
        d.seriesTitle = "Ruptura";
        d.seriesId = "201";
        d.fileExtension = "mp4";
        return d;
      }));
      linha->pack_start(*b, Gtk::PACK_SHRINK);
    }
    caixa->pack_start(*linha, Gtk::PACK_SHRINK);
  }
  auto* tela = Gtk::manage(new library::DownloadsScreen());
  caixa->pack_start(*tela, true, true);
  nav.push("/downloads", std::move(pagina), ui_kit::PageTransition::none);
  janela.show_all();
  janela.unset_focus();

  if (!vazio) {
    // Each request is waited for before the next one, so the queue receives them in the order of
    // the calls. It needs tela, which serves as the widget the action starts from.
    auto enfileirar = [&](std::size_t i) { browse::test::esperar(browse::ContentActions::downloadMovie(tela, catalogo.filme(i))); };
    enfileirar(1);  // 102, slow
    enfileirar(2);  // 103, slow
    enfileirar(4);  // 105, refused
  }
  if (aba == "fila") tela->selectTab(library::DownloadsTab::queue);
  if (aba == "concluidos") tela->selectTab(library::DownloadsTab::completed);
  if (!abrir.empty()) tela->toggleGroup(abrir);
  if (!busca.empty()) tela->searchField().set_text(busca);
  if (!vazio) {
    // The second one paused once it has some bytes.
    Glib::signal_timeout().connect_once(
        [&] {
          // The queue is passed as a parameter, not captured: a coroutine copies its parameters
          // into its own frame, while captures stay in the lambda object, which is gone once this
          // callback returns and the pause may still be waiting.
          auto pausar = [](library::DownloadsProvider* fila) -> core::Task<void> { co_await fila->pause("movie_103"); };
          library::detachDownloadAction(pausar(catalogo.fila.get()));
        },
        1500);
  }
  // Arranged before runDemo, since that call runs the main loop and the lines after it are
  // teardown.
  narvo::test::saveDemoWindowAfter(janela, captura, espera);
  narvo::test::runDemo(janela);
  // The opener and the root scope are not locals of main, so they are emptied here while catalogo,
  // which the preferences were built on, still exists.
  browse::aberturaDoPlayer() = {};
  raiz.remove<shell::NavegacaoDesktop>();
  raiz.remove<shell::PreferenciasDesktop>();
  return 0;
}
