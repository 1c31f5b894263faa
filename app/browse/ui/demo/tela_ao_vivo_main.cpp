// narvo-live-page-demo: the live TV page over the fake Xtream-style server of the tests (its
// channels, its generated guide loaded by EpgService; every channel plays a generated clip from
// a loopback host through libmpv), with
// folders named here (one adult), real preferences and parental control, for looking at it
// and for screenshots.
//   --janela=WxH --zoom=Z --en --pin (a PIN with the adult filter on) --canais=N
//   --pasta=I (open the I-th folder) --filtro=TEXT --tocar=I (play the I-th channel)
//   --pedir-pin (open the adult folder: the PIN prompt) --captura=FILE --espera=MS
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "app/browse/ui/tela_ao_vivo.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/sources/epg_service.hpp"
#include "app/sources/network_type_monitor.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/library/content_progress_store.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "engine/view.hpp"
#include "plugins/video_output/video_output_plugin.hpp"
#include "tests/app/browse/demo_parental.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/support/fake_xtream_server.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_media.hpp"
#include "tests/support/demo_program.hpp"

using namespace narvo;
using engine::EncodableList;
using engine::EncodableMap;

namespace {

// Parental control over a secure store in the temporary home; with `pin`, "1234" and the adult
// filter on.
std::shared_ptr<settings::ParentalControlProvider> controleParental(std::shared_ptr<core::AppPreferences> prefs,
                                                                   narvo::test::TempHome& casa, bool pin) {
  // One flag sets both the PIN and the adult filter, so the demo has either the two together or
  // neither.
  return narvo::test::demoParentalProvider(*prefs, casa.dataHome(), {.pin = pin, .blockAdult = pin});
}

// The server's channels, in folders named here.
std::shared_ptr<catalogue::CatalogIndex> indiceDosCanais(narvo::test::FakeXtreamServer& servidor) {
  // The modulus 11 in the loop below must follow the length of this array. The adult name stands
  // last.
  static const char* nomes[] = {"Notícias", "Esportes", "Filmes", "Séries", "Infantil", "Documentários",
                                "Música", "Variedades", "Religiosos", "Internacionais", "Adultos XXX"};
  // The rows come from the server's own reply, so names, stream ids and guide ids agree with what
  // it serves; only the number and the folder are made up here.
  auto vivos = catalogue::decodeCatalogPayload(servidor.actionBody("get_live_streams"), "canais").rows;
  EncodableList linhas;
  for (std::size_t i = 0; i < vivos->size(); ++i) {
    auto l = (*vivos)[i];
    // Five rows in a row advance the folder number by 0, 1, 2, 4 and 5, and each next five start 7
    // further on, modulo 11. Row 3 gives 21 / 5 = 4, and row 15 gives 21 % 11 = 10, the first
    // adult channel. The adult folder therefore needs at least 16 channels, and all eleven are
    // filled from 21 on. A missing name or guide id becomes an empty string, but the stream id
    // must be an integer.
    linhas.push_back(EncodableMap{{"num", static_cast<std::int64_t>(i + 1)},
                                  {"name", std::string(l.get("name").asText().value_or(""))},
                                  {"stream_id", *l.get("stream_id").asInt()},
                                  {"epg_channel_id", std::string(l.get("epg_channel_id").asText().value_or(""))},
                                  {"category_name", std::string(nomes[(i * 7 / 5) % 11])}});
  }
  auto rows = std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(linhas));
  auto indice = std::make_shared<catalogue::CatalogIndex>(nullptr);
  browse::test::esperar(indice->rebuildFrom(std::string("demo"), nullptr, nullptr, rows, {}, {}, {}));
  return indice;
}

}  // namespace

int main(int argc, char** argv) {
  narvo::test::DemoArgs args;
  args.janelaW = 1280;
  args.janelaH = 800;
  std::string filtro;
  // -1 stands for an option not given, since 0 is a valid index.
  int pasta = -1, tocar = -1, canais = 240;
  bool pin = false, pedirPin = false;
  // Takes the options that belong to this demo and returns false for one it does not know.
  // --pedir-pin also switches the PIN on, as there would be nothing to ask for without one.
  const bool lidos = narvo::test::readDemoArgs(argc, argv, "narvo-live-page-demo", args, [&](const std::string& a) {
    using narvo::test::demoFlag;
    if (auto v = demoFlag(a, "--canais=")) canais = std::stoi(*v);
    else if (auto v = demoFlag(a, "--pasta=")) pasta = std::stoi(*v);
    else if (auto v = demoFlag(a, "--filtro=")) filtro = *v;
    else if (auto v = demoFlag(a, "--tocar=")) tocar = std::stoi(*v);
    else if (a == "--pin") pin = true;
    else if (a == "--pedir-pin") pin = pedirPin = true;
    else return false;
    return true;
  });
  if (!lidos) return 2;
  // These names bind to the members of DemoArgs by position, so reordering or adding members there
  // shifts their meaning here.
  auto& [captura, espera, zoom, ingles, w, h] = args;
  narvo::test::startDemoToolkit(argv, zoom, ingles ? "en" : "pt");
  engine::View vista{engine::Project("/tmp")};
  plugins::registerVideoOutputPlugin(*vista.registrarForPlugin(plugins::kVideoOutputPluginName));

  narvo::test::FakeXtreamServer::Options so;
  so.liveRows = static_cast<std::size_t>(canais);
  so.guideProgrammes = static_cast<std::size_t>(canais) * 12;
  // Integer division rounds the time down to a half hour, then an hour is taken off: at 14:47 the
  // guide starts at 13:30. Programmes already under way or over are thus part of it.
  so.guideStart = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() /
                      1800 * 1800 - 3600;
  narvo::test::FakeXtreamServer servidor(so);
  // Declared before the preferences and the guide service that use its folders, so that it is
  // destroyed after them.
  narvo::test::TempHome casa;
  auto prefs = browse::test::esperar(core::AppPreferences::open(casa.configHome() / "preferences.json"));
  auto& raiz = ui_kit::ProviderScope::root();
  auto ajustes = std::make_shared<core::SettingsProvider>(*prefs);
  raiz.install(ajustes);
  auto preferencias = std::make_shared<shell::PreferenciasDesktop>(*prefs);
  raiz.install(preferencias);

  auto parental = controleParental(prefs, casa, pin);
  raiz.install(parental);
  auto navegacao = std::make_shared<shell::NavegacaoDesktop>();
  navegacao->selecionarSecao(shell::SecaoDesktop::aoVivo);
  raiz.install(navegacao);
  // The lambda holds its own shared_ptr, so the preferences live as long as the cache can ask for
  // them, although it hands out a bare pointer.
  auto pp = prefs;
  library::ContentProgressCache cacheDoProgresso([pp] { return core::Task<core::AppPreferences*>::fromValue(pp.get()); });
  auto progresso = library::ContentProgressProvider::create(std::make_shared<library::ContentProgressStore>(cacheDoProgresso));
  // The progress is opened under the same id, "demo", that the channel index is rebuilt with.
  browse::test::esperar(progresso->initialize("demo"));
  raiz.install(progresso);

  core::HttpTransport transporte{core::HttpTransport::Options{.reuseConnections = false}};
  sources::NetworkTypeMonitor rede;
  sources::EpgServiceOptions eo;
  // The options carry bare addresses of two locals, so transporte and rede must outlive the
  // service.
  eo.transport = &transporte;
  eo.network = &rede;
  eo.cacheFolder = casa.cacheHome() / "guia";
  auto guia = std::make_shared<sources::EpgService>(eo);
  browse::test::esperar(guia->loadEpg(servidor.baseUrl() + "/xmltv.php?username=user&password=pass"));
  raiz.install(guia);

  auto indice = indiceDosCanais(servidor);
  raiz.install(indice);

  Gtk::Window janela;
  janela.set_default_size(w, h);
  janela.set_title("narvo-live-page-demo");
  ui_kit::estiloProprio(janela, "background-color: #0B0B0D;");
  ui_kit::DesktopNavigator nav(true);
  janela.add(nav);
  janela.show_all();

  // The fake server's live channels carry no picture: every channel plays a generated clip.
  narvo::test::TempDir midia;
  // Stays empty when no clip could be made; the page still opens, and the channel address then
  // answers with an empty body.
  std::string bytes;
  if (auto ts = narvo::test::makeTestTs(midia.path(), 30)) {
    std::ifstream in(*ts, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  narvo::test::LoopbackServer fluxo;
  // The handler reads bytes by reference at each request; bytes is declared before the server and
  // so outlives it.
  fluxo.onHandler("GET", "/canal.ts", [&bytes](const narvo::test::RecordedRequest&) {
    narvo::test::ScriptedReply r;
    r.contentType = "video/mp2t";
    r.body = bytes;
    return r;
  });
  auto fontes = browse::fontesDoAoVivoDe(nav);
  const std::string endereco = fluxo.url("/canal.ts");
  // Only the address lookup is replaced, after the other sources were taken from the navigator. It
  // ignores the item, so each channel leads to the same clip.
  fontes.enderecoDoCanal = [endereco](const catalogue::ContentItem&) { return std::optional<std::string>(endereco); };
  auto tela = std::make_unique<browse::TelaAoVivo>(fontes);
  // Taken before the move below, which empties tela. The navigator owns the page from then on, and
  // this pointer is good only while the page exists.
  browse::TelaAoVivo* pagina = tela.get();
  nav.push("/demo", std::move(tela), ui_kit::PageTransition::none);
  // Runs once, 300 ms into the main loop. Capturing main's locals by reference works because
  // runDemo keeps main on the stack while the loop runs.
  Glib::signal_timeout().connect_once(
      [&] {
        // An index out of range is ignored. The folder is opened first and the filter set next,
        // because --tocar counts among the channels left visible by both: --pasta=2 --filtro=a
        // --tocar=0 picks the first match inside the third folder.
        if (pasta >= 0 && pasta < static_cast<int>(indice->channelSections().size()))
          pagina->abrirPasta(indice->channelSections()[static_cast<std::size_t>(pasta)].key);
        if (!filtro.empty()) pagina->definirFiltro(filtro);
        if (tocar >= 0 && tocar < static_cast<int>(pagina->canaisVisiveis().size()))
          core::detach(pagina->tocarCanal(pagina->canaisVisiveis()[static_cast<std::size_t>(tocar)]), "demo");
        // Takes the last section for the adult one, so it relies on the order of the index and on
        // there being at least one section.
        if (pedirPin) core::detach(pagina->abrirPastaProtegida(indice->channelSections().back()), "demo");
      },
      300);
  narvo::test::saveDrawnDemoWindowAfter(janela, captura, espera);
  narvo::test::runDemo(janela);
  // The root scope drops its references while the transport, the network monitor and the temporary
  // home still exist. The local progresso keeps that provider alive for the dispose call that
  // follows.
  raiz.clear();
  progresso->dispose();
  return 0;
}
