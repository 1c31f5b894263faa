// The animated components: the logo turning and still, short and long synopses, the loading
// placeholder, the buffering indicator and the video surface black and playing.
// Flags: --sem-video (no playing surface), --expandir (the long synopsis opens at start).
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <mpv/client.h>

#include <algorithm>
#include <memory>

#include "app/ui_kit/demo/secoes.hpp"
#include "app/ui_kit/ui/fundo_de_carregamento.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"
#include "app/ui_kit/ui/indicador_de_buffer.hpp"
#include "app/ui_kit/ui/logo_animado.hpp"
#include "app/ui_kit/ui/sinopse_expansivel.hpp"
#include "app/ui_kit/ui/superficie_de_video.hpp"
#include "engine/view.hpp"
#include "plugins/video_output/video_output_plugin.hpp"

namespace narvo::ui_kit::demo {

namespace {

constexpr const char* kSinopseLonga =
    "Num futuro próximo, uma engenheira de sinais descobre que as transmissões piratas que "
    "invadem a rede da cidade escondem mensagens de alguém que ela julgava morto. Para decifrá-las "
    "precisa de se aliar ao homem que a denunciou, enquanto uma corporação de vigilância aperta o "
    "cerco a cada noite. Entre torres de rádio abandonadas e mercados subterrâneos de peças, os dois "
    "percebem que o sinal não vem do passado: alguém está a prever os seus passos, e o tempo para "
    "desligar a emissão está a acabar.";
constexpr const char* kSinopseCurta = "Um clássico de ficção científica sobre memória e identidade.";

// Matches a whole argument, so "--expandir=1" doesn't count as "--expandir".
bool tem(const std::vector<std::string>& argumentos, const std::string& flag) {
  return std::find(argumentos.begin(), argumentos.end(), flag) != argumentos.end();
}

// The demo has no engine bundle: it makes the process's view itself so the video output plug-in
// has somewhere to register its surfaces, and one mpv core playing the test picture. Both live
// for the run.
mpv_handle* nucleoDeDemonstracao() {
  // The initializer runs once, on the first call, and its result is kept even when it is null: a
  // failed start isn't tried again, and later calls get null as well.
  static mpv_handle* nucleo = [] () -> mpv_handle* {
    // A view is made only if the process has none yet, and the plug-in is registered on it before
    // the core exists.
    if (!engine::implicitView()) {
      auto* view = new engine::View(engine::Project("/tmp"));
      plugins::registerVideoOutputPlugin(*view->registrarForPlugin(plugins::kVideoOutputPluginName));
    }
    mpv_handle* n = mpv_create();
    if (!n) return nullptr;
    // Options go between mpv_create() and mpv_initialize(). With "libmpv" as video output, mpv
    // opens no window of its own and leaves drawing to the host program. Software decoding and a
    // null audio output free the demo from graphics drivers and sound devices.
    mpv_set_option_string(n, "vo", "libmpv");
    mpv_set_option_string(n, "hwdec", "no");
    mpv_set_option_string(n, "ao", "null");
    mpv_set_option_string(n, "loop-file", "inf");
    if (mpv_initialize(n) < 0) return nullptr;
    return n;
  }();
  return nucleo;
}

}  // namespace

// Builds three rows from top to bottom: logos, synopses, and the loading and video widgets. The
// widgets are managed, so the page owns them once packed, and the page itself belongs to whoever
// packs it.
Gtk::Widget* secaoAnimados(DesktopNavigator& /*nav*/, const std::vector<std::string>& argumentos) {
  auto* pagina = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 28));

  auto* logos = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 40));
  logos->pack_start(*coluna("LogoAnimado girando", *Gtk::manage(new LogoAnimado(112, true))), Gtk::PACK_SHRINK);
  logos->pack_start(*coluna("LogoAnimado parado", *Gtk::manage(new LogoAnimado(112, false))), Gtk::PACK_SHRINK);
  logos->pack_start(*coluna("LogoAnimado 200 px", *Gtk::manage(new LogoAnimado(200, true))), Gtk::PACK_SHRINK);
  pagina->pack_start(*logos, Gtk::PACK_SHRINK);

  auto* sinopses = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 40));
  // Equal widths make the long and short texts wrap at the same measure.
  sinopses->set_homogeneous(true);
  auto* longa = Gtk::manage(new SinopseExpansivel(kSinopseLonga));
  // alternar() flips the state, so one call on the newly made widget opens it.
  if (tem(argumentos, "--expandir")) longa->alternar();
  sinopses->pack_start(*coluna("SinopseExpansivel longa", *longa), Gtk::PACK_EXPAND_WIDGET);
  sinopses->pack_start(*coluna("SinopseExpansivel curta", *Gtk::manage(new SinopseExpansivel(kSinopseCurta))),
                       Gtk::PACK_EXPAND_WIDGET);
  pagina->pack_start(*sinopses, Gtk::PACK_SHRINK);

  auto* fila = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 28));
  auto* fundo = Gtk::manage(new FundoDeCarregamento());
  fundo->set_size_request(200, 180);
  fila->pack_start(*coluna("FundoDeCarregamento", *fundo), Gtk::PACK_SHRINK);

  auto* sobre = Gtk::manage(new Gtk::Overlay());
  // A second backdrop, since a GTK widget can have only one parent and the first is already
  // packed.
  auto* fundoDoIndicador = Gtk::manage(new FundoDeCarregamento());
  fundoDoIndicador->set_size_request(200, 180);
  sobre->add(*fundoDoIndicador);
  auto* indicador = Gtk::manage(new IndicadorDeBuffer());
  // Overlay children fill the whole area by default; centring keeps the indicator at its own size.
  indicador->set_halign(Gtk::ALIGN_CENTER);
  indicador->set_valign(Gtk::ALIGN_CENTER);
  sobre->add_overlay(*indicador);
  fila->pack_start(*coluna("IndicadorDeBuffer", *sobre), Gtk::PACK_SHRINK);

  // Never given a controller, so this one shows the idle surface.
  auto* preta = Gtk::manage(new SuperficieDeVideo());
  preta->set_size_request(320, 180);
  // Setting the flag explicitly stops an expanding child from widening the surface past what it
  // asked for.
  preta->set_hexpand(false);
  fila->pack_start(*coluna("SuperficieDeVideo sem controlador", *preta), Gtk::PACK_SHRINK);

  if (!tem(argumentos, "--sem-video")) {
    auto* video = Gtk::manage(new SuperficieDeVideo());
    video->set_size_request(320, 180);
    video->set_hexpand(false);
    // Registered before the controller is set, so a ready signal can't come too early to be heard.
    // Loading waits for that signal because mpv's libmpv output needs a render context before it
    // can show video.
    video->aoFicarPronta([] {
      // The source is generated by libavfilter, so no media file is needed. Its 320x240 picture is
      // 4:3 while the surface is 16:9, which shows how the shapes are reconciled. mpv_command()
      // needs the closing nullptr to find the end of the list.
      const char* carregar[] = {"loadfile", "av://lavfi:testsrc=size=320x240:rate=25", nullptr};
      if (mpv_handle* n = nucleoDeDemonstracao()) mpv_command(n, carregar);
    });
    // The same core the callback loads into, as the static in nucleoDeDemonstracao() hands out one
    // handle.
    video->definirControlador(nucleoDeDemonstracao());
    fila->pack_start(*coluna("SuperficieDeVideo com testsrc 4:3", *video), Gtk::PACK_SHRINK);
  }
  pagina->pack_start(*fila, Gtk::PACK_SHRINK);
  pagina->show_all();
  return pagina;
}

}  // namespace narvo::ui_kit::demo
