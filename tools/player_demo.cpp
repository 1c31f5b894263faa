// narvo-player-demo FILE|URL...: plays the addresses as a queue (a movie for one, episodes for
// more) in the full-window player, in a window of its own, to look at it. Escape and the back
// button close the player and the program; the progress the screen saves is printed.
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/core/async/clock.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/playback/media_engine_player_platform.hpp"
#include "app/playback/playback_request.hpp"
#include "app/playback/progresso_do_player.hpp"
#include "app/playback/ui/janela_do_player_gtk.hpp"
#include "app/playback/ui/player_screen_view.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "engine/view.hpp"
#include "plugins/video_output/video_output_plugin.hpp"

using namespace narvo;

namespace {

// Stands in for the real progress store: saving prints a line, and the other two calls complete at
// once because nothing is kept.
class ProgressoImpresso : public playback::ProgressoDoPlayer {
 public:
  core::Task<void> updateProgress(library::ProgressUpdate u) override {
    std::printf("progresso %s %lld/%lld s\n", u.contentId.c_str(), static_cast<long long>(u.positionSeconds),
                static_cast<long long>(u.durationSeconds));
    // Shows each line at once even when stdout is a pipe, which would otherwise hold it back.
    std::fflush(stdout);
    return core::Task<void>::fromValue();
  }
  core::Task<void> flushAllPending() override { return core::Task<void>::fromValue(); }
  core::Task<void> refreshContinueWatching() override { return core::Task<void>::fromValue(); }
};

// Anything containing "://" passes unchanged. Other text is taken as a path and made absolute
// against the current folder, without checking that the file exists.
std::string enderecoDe(const std::string& arg) {
  if (arg.find("://") != std::string::npos) return arg;
  return playback::fileUriFor(std::filesystem::absolute(arg).string());
}

// Lives as long as the player page: the await ends when the page is closed, and the quit at the
// end lets kit.run() in main() return.
core::Task<void> tocar(ui_kit::DesktopNavigator* raiz, std::unique_ptr<Gtk::Widget> pagina) {
  ui_kit::PageOptions o;
  o.transition = ui_kit::PageTransition::fade;
  o.enterDurationMs = 160;
  o.exitTransition = ui_kit::PageTransition::fade;
  co_await raiz->openPage("/player", std::move(pagina), std::move(o));
  // The page goes once its fade has ended; its release restores the window.
  co_await core::delay(std::chrono::milliseconds(400));
  Gtk::Main::quit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: narvo-player-demo ARQUIVO|URL...\n");
    return 2;
  }
  // GTK has to be initialised before the first widget is made.
  Gtk::Main kit(argc, argv);
  core::markMainThread();
  // A folder for this process alone, so the demo's preferences stay apart from those of other
  // runs.
  auto pasta = std::filesystem::temp_directory_path() / ("narvo-player-demo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(pasta);
  std::shared_ptr<core::AppPreferences> preferencias;
  // The path is passed as a parameter, not captured, so the coroutine holds its own copy. The loop
  // below runs the main loop until the result arrives through the pointer.
  core::detach([](std::filesystem::path p, std::shared_ptr<core::AppPreferences>* out) -> core::Task<void> {
    *out = co_await core::AppPreferences::open(p / "preferences.json");
  }(pasta, &preferencias), "preferences");
  while (!preferencias) Gtk::Main::iteration();

  engine::View motor(engine::Project("/tmp"));
  plugins::registerVideoOutputPlugin(*motor.registrarForPlugin(plugins::kVideoOutputPluginName));
  playback::MediaEnginePlayerOptions opcoesDoMotor;
  opcoesDoMotor.pictureOptions = playback::MediaEnginePlayerPlatform::defaultPictureOptions();
  // Installed before the screen is built and taken away again after the main loop ends.
  playback::PlayerPlatform::setInstance(std::make_shared<playback::MediaEnginePlayerPlatform>(std::move(opcoesDoMotor)));

  playback::PlaybackRequest pedido;
  // argc counts the program name, so more than 2 means at least two addresses: three files give
  // argc 4 and a queue of three episodes.
  pedido.kind = argc > 2 ? library::ContentType::episode : library::ContentType::movie;
  for (int i = 1; i < argc; ++i) {
    playback::PlaybackQueueItem item;
    item.id = "demo_" + std::to_string(i);
    // A single film is titled by the last part of its address, "/videos/a.mkv" giving "a.mkv".
    item.title = argc > 2 ? "Episódio " + std::to_string(i) : std::filesystem::path(argv[i]).filename().string();
    item.source = enderecoDe(argv[i]);
    // Tested on the converted address, so a plain path and a typed file: address are treated
    // alike.
    item.fromDownload = item.source.rfind("file:", 0) == 0;  // the user named the file
    if (argc > 2) {
      item.seasonNumber = 1;
      item.episodeNumber = i;
    }
    pedido.queue.push_back(std::move(item));
  }
  if (argc > 2) pedido.seriesTitle = "Demonstração";

  Gtk::Window janela;
  janela.set_title("Narvo Player");
  janela.set_default_size(1280, 720);
  ui_kit::DesktopNavigator raiz(true);
  raiz.push("/", std::make_unique<Gtk::Label>("Narvo"), ui_kit::PageTransition::none);
  janela.add(raiz);
  janela.show_all();
  // Returning true keeps GTK from running its default handler for the close request; the program
  // ends through the main loop instead.
  janela.signal_delete_event().connect([](GdkEventAny*) {
    Gtk::Main::quit();
    return true;
  });

  playback::JanelaDoPlayerGtk janelaDoPlayer(janela);
  playback::PlayerScreenViewOptions opcoes;
  opcoes.deps.window = &janelaDoPlayer;
  opcoes.deps.progress = std::make_shared<ProgressoImpresso>();
  opcoes.deps.rebuild = [] {};
  // The screen gets a borrowed pointer; preferencias in main() keeps the object alive.
  opcoes.platform.openPreferences = [p = preferencias.get()]() -> core::Task<core::AppPreferences*> { co_return p; };
  auto pagina = std::make_unique<playback::PlayerScreenView>(pedido, std::move(opcoes));
  core::detach(tocar(&raiz, std::move(pagina)), "narvo-player-demo");
  // Blocks until the page has closed or the window is asked to close.
  kit.run();
  // Takes the navigator out of the window before the locals are destroyed.
  janela.remove();
  // Releases the global reference while motor, where the video plugin was registered, still
  // exists; otherwise it would outlast main's locals.
  playback::PlayerPlatform::setInstance(nullptr);
  std::filesystem::remove_all(pasta);
  return 0;
}
