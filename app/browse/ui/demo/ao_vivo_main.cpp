// narvo-ao-vivo-demo: the live screens' components over the fixture catalogue with the real
// providers (the fake Xtream-style server with its guide and endless live channels):
//   (default)          folder header and rows, channel rows, the player bar and the guide card
//   --tela-cheia       the full-screen live view over the window, playing a loopback channel
//   --painel           with the channel panel open   --numero=DIGITS  typed digits
//   --zoom=F  --janela=WxH  --en  --captura=FILE.png (saves the window after --espera=MS, quits)
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <fstream>
#include <iostream>
#include <thread>
#include <string>
#include <vector>

#include "app/browse/programa_ao_vivo.hpp"
#include "app/browse/ui/barra_do_player_ao_vivo.hpp"
#include "app/browse/ui/cartao_do_guia.hpp"
#include "app/browse/ui/cabecalho_da_pasta.hpp"
#include "app/browse/ui/linha_de_canal.hpp"
#include "app/browse/ui/linha_de_pasta.hpp"
#include "app/browse/ui/tela_ao_vivo_cheia.hpp"
#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/ui/janela_do_player_gtk.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "engine/view.hpp"
#include "tests/support/test_media.hpp"
#include "tests/support/temp_home.hpp"
#include "plugins/video_output/video_output_plugin.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/support/demo_program.hpp"

using namespace narvo;

namespace {

// The fixture's channels, then more that play the first two streams.
std::vector<catalogue::ContentItem> canaisDaDemo(browse::test::CatalogoDeExemplo& catalogo) {
  std::vector<catalogue::ContentItem> canais;
  // The fixture's own channels come first, so index 0 and 1 in the result are the fixture's first
  // two.
  for (std::size_t i = 0; i < catalogo.quantosCanais(); ++i) canais.push_back(catalogo.canal(i));
  std::string json = "[";
  const char* nomes[] = {"Notícias 24h", "Esporte Total", "Cinema Clássico", "Desenhos", "Música Brasil",
                         "Documentários", "Culinária", "Viagem HD", "Novelas", "Série Mania", "Clima Agora",
                         "Rádio Visual"};
  for (int i = 0; i < 12; ++i) {
    if (i) json += ",";
    // The id goes in without quotes, so it has to be a valid JSON number. i % 2 alternates the
    // twelve extra channels between the first two streams, while their numbers run from 10 to 21.
    json += R"({"num":)" + std::to_string(10 + i) + R"(,"name":")" + nomes[i] + R"(","stream_id":)" +
            std::string(catalogo.canal(i % 2).id()) + R"(,"category_name":"Variedades"})";
  }
  json += "]";
  auto extras = catalogue::decodeCatalogPayload(json, "canais").rows;
  // Each item refers to a row by index in the shared decoded set rather than holding a separate
  // copy of the JSON.
  for (std::size_t i = 0; i < extras->size(); ++i) canais.emplace_back(catalogue::TipoDeItem::canal, extras, i);
  return canais;
}

// The live page's components: the folder side and the channel list, the bar over a video area,
// the guide card under it.
std::unique_ptr<Gtk::Box> paginaDeComponentes(browse::test::CatalogoDeExemplo& catalogo,
                                              const std::vector<catalogue::ContentItem>& canais, bool ingles) {
  // Only the outer box is held by the unique_ptr; the widgets inside are managed, so their
  // containers free them along with the page.
  auto pagina = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(24));
  pagina->set_border_width(core::scaledPx(24));
  auto* lado = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(4)));
  lado->set_size_request(core::scaledPx(340), -1);
  lado->pack_start(*Gtk::manage(new browse::CabecalhoDaPasta(ingles ? "Sports" : "Esportes", 12, true)), Gtk::PACK_SHRINK);
  lado->pack_start(*Gtk::manage(new browse::LinhaDePasta(ingles ? "Favourites" : "Favoritos", 1, [] {}, true)),
                   Gtk::PACK_SHRINK);
  lado->pack_start(*Gtk::manage(new browse::LinhaDePasta("Esportes", 12, [] {}, false, false, true)), Gtk::PACK_SHRINK);
  lado->pack_start(*Gtk::manage(new browse::LinhaDePasta("Adultos", 3, [] {}, false, true)), Gtk::PACK_SHRINK);
  // Reads the first seven entries without a bounds check; the twelve channels added by
  // canaisDaDemo guarantee them. The first row alone is passed true as its second argument.
  for (std::size_t i = 0; i < 7; ++i)
    lado->pack_start(*Gtk::manage(new browse::LinhaDeCanal(canais[i], i == 0, [] {}, [] {})), Gtk::PACK_SHRINK);
  pagina->pack_start(*lado, Gtk::PACK_SHRINK);
  auto* direita = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(18)));
  auto* video = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  ui_kit::fundoArredondado(*video, ui_kit::hex(0x202028), 12);
  video->set_size_request(-1, core::scaledPx(300));
  auto* barra = Gtk::manage(new browse::BarraDoPlayerAoVivo(false, 0.7, true, {}));
  video->pack_end(*barra, Gtk::PACK_SHRINK);
  direita->pack_start(*video, Gtk::PACK_SHRINK);
  auto* guia = catalogo.guia.get();
  // The first card is filled from the guide entries of the first channel.
  auto atual = browse::programaAtualDoCanal(guia, canais[0]);
  auto seguintes = guia->programmesFor(canais[0].name(), canais[0].epgChannelId(), browse::kProgramasSeguintesNoCartao);
  direita->pack_start(*Gtk::manage(new browse::CartaoDoGuia(atual, seguintes)), Gtk::PACK_SHRINK);
  // A second card with no current programme and an empty list shows how the card looks without
  // guide data.
  direita->pack_start(*Gtk::manage(new browse::CartaoDoGuia(std::nullopt, {})), Gtk::PACK_SHRINK);
  pagina->pack_start(*direita, Gtk::PACK_EXPAND_WIDGET);
  return pagina;
}

}  // namespace

int main(int argc, char** argv) {
  narvo::test::DemoArgs args;
  // These defaults go in before the arguments are read, so that flags can replace them.
  args.espera = 3500;
  args.janelaW = 1280;
  args.janelaH = 800;
  std::string numero;
  bool telaCheia = false, painel = false;
  // The lambda handles the flags particular to this program and returns false for one it does not
  // know. --painel also turns on the full-screen view, since the panel belongs to it.
  const bool lidos = narvo::test::readDemoArgs(argc, argv, "narvo-ao-vivo-demo", args, [&](const std::string& a) {
    if (auto v = narvo::test::demoFlag(a, "--numero=")) numero = *v;
    else if (a == "--tela-cheia") telaCheia = true;
    else if (a == "--painel") painel = telaCheia = true;
    else return false;
    return true;
  });
  if (!lidos) return 2;
  // The names bind by position to the fields of DemoArgs, as references. Reordering those fields
  // would silently swap meanings here.
  auto& [captura, espera, zoom, ingles, janelaW, janelaH] = args;
  narvo::test::startDemoToolkit(argv, zoom, ingles ? "en" : "pt");

  // The video output the live engine draws through.
  engine::View vista(engine::Project("/tmp"));
  plugins::registerVideoOutputPlugin(*vista.registrarForPlugin(plugins::kVideoOutputPluginName));
  browse::test::CatalogoDeExemplo catalogo;
  auto preferencias = std::make_shared<shell::PreferenciasDesktop>(*catalogo.prefs);
  ui_kit::ProviderScope::root().install(preferencias);
  browse::test::esperar(catalogo.catalogo->toggleFavoriteChannel(std::string(catalogo.canal(1).id())));

  std::vector<catalogue::ContentItem> canais = canaisDaDemo(catalogo);

  narvo::test::TempDir pastaDaMidia;
  // Declared before the server because the handlers keep a reference to it: locals are destroyed
  // in reverse order, so the server goes first. It stays empty if no test clip could be made.
  std::string bytes;
  if (auto ts = narvo::test::makeTestTs(pastaDaMidia.path(), 30)) {
    std::ifstream in(*ts, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  narvo::test::LoopbackServer canaisAoVivo;
  for (const auto& c : canais) {
    // The extra channels reuse two ids, so the same path is registered more than once; that does
    // no harm, as all the handlers answer alike.
    canaisAoVivo.onHandler("GET", "/live/" + std::string(c.id()) + ".ts", [&bytes](const narvo::test::RecordedRequest&) {
      narvo::test::ScriptedReply r;
      r.contentType = "video/mp2t";
      // Announces 2^40 bytes, so a player does not reach the end of the stream in a demo's
      // lifetime.
      r.generatedLength = std::size_t(1) << 40;
      r.generate = [&bytes](std::size_t offset) -> std::string {
        if (bytes.empty()) return {};
        // Paces the stream: with at most 64 KiB per call, one connection gets no more than about
        // 3.3 MB/s.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Wraps the requested position into the clip. With 1,000,000 bytes, offset 1,950,000
        // becomes 950,000 and the piece is cut to the 50,000 bytes left; offset 2,000,000 starts
        // again at 0. The empty check above also keeps this from dividing by zero.
        const std::size_t at = offset % bytes.size();
        return bytes.substr(at, std::min<std::size_t>(64 * 1024, bytes.size() - at));
      };
      return r;
    });
  }

  Gtk::Window janela;
  janela.set_default_size(janelaW, janelaH);
  janela.set_title("Narvo Player");
  ui_kit::estiloProprio(janela, "background-color: #0B0B0D;");
  ui_kit::DesktopNavigator nav(true);
  janela.add(nav);
  playback::JanelaDoPlayerGtk janelaDoPlayer(janela);

  auto pagina = paginaDeComponentes(catalogo, canais, ingles);
  nav.push("/demo", std::move(pagina), ui_kit::PageTransition::none);
  janela.show_all();
  janela.unset_focus();

  browse::TelaAoVivoCheia* tela = nullptr;
  if (telaCheia) {
    browse::OpcoesDaTelaAoVivoCheia o;
    o.deps.janela = &janelaDoPlayer;
    // Every channel plays a generated 30 s MPEG-TS from a loopback host, looped without end.
    o.enderecoDoCanal = [&](const catalogue::ContentItem& c) -> std::optional<std::string> {
      return canaisAoVivo.url("/live/" + std::string(c.id()) + ".ts");
    };
    auto t = std::make_unique<browse::TelaAoVivoCheia>(canais, 0, std::move(o));
    // Ownership moves on to the navigator below; this plain pointer stays for the timers, which
    // need the page to be still open when they fire.
    tela = t.get();
    ui_kit::PageOptions op;
    op.transition = ui_kit::PageTransition::none;
    // Everything reaches the coroutine as parameters, which are kept in its frame. Captures would
    // sit in the temporary lambda object, which is gone once this statement ends, while the
    // coroutine is still suspended in openPage. When the page closes, it resumes and ends the main
    // loop.
    core::detach([](ui_kit::DesktopNavigator& n, std::unique_ptr<Gtk::Widget> p, ui_kit::PageOptions op) -> core::Task<void> {
      co_await n.openPage(browse::kRotaAoVivo, std::move(p), std::move(op));
      gtk_main_quit();
    }(nav, std::move(t), std::move(op)), "demo");
    // Waits 800 ms so the view is up, then sends the digits one by one, as typing would. The
    // reference captures hold because main stays inside runDemo while the timers run.
    Glib::signal_timeout().connect_once(
        [&] {
          if (painel) tela->estado().alternarListaDeCanais();
          for (char c : numero) tela->estado().digitarNumero(std::string(1, c));
        },
        800);
  }
  if (!captura.empty()) {
    // The controls hide 3 s after the picture comes: as a pointer movement would, show them.
    if (tela)
      Glib::signal_timeout().connect_once([&] { tela->estado().mostrarControles(); }, std::max(0, espera - 400));
    if (tela)
      Glib::signal_timeout().connect_once(
          [&] { std::cerr << "tela cheia: " << tela->estado().telaCheia() << ", nivel " << tela->estado().nivelDoPlayer() << "\n"; },
          espera);
    narvo::test::saveDrawnDemoWindowAfter(janela, captura, espera);
  }
  narvo::test::runDemo(janela);
  // The root scope outlives main's locals, while the preferences were built over catalogo.prefs.
  // Removing them here leaves only the local pointer, which is released before catalogo.
  ui_kit::ProviderScope::root().remove<shell::PreferenciasDesktop>();
  return 0;
}
