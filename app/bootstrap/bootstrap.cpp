#include "app/bootstrap/bootstrap.hpp"

#include <sqlite3.h>
#include <unicode/uclean.h>

#include <stdexcept>

#include "app/core/async/when_all.hpp"
#include "app/core/capacity/device_capacity_service.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/reporting/remote_error_reporter.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/ui_kit/images/imagem_decodificada.hpp"

namespace narvo::bootstrap {

using namespace core;

namespace {

std::filesystem::path& databasesSlot() {
  static std::filesystem::path path;
  return path;
}

// ICU loads its data once; later formatting calls find it ready.
void initialiseDateFormatting() {
  UErrorCode status = U_ZERO_ERROR;
  u_init(&status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU data unavailable: ") + u_errorName(status));
}

std::filesystem::path prepareDatabaseFolder() {
  if (int rc = sqlite3_initialize(); rc != SQLITE_OK)
    throw std::runtime_error(std::string("SQLite unavailable: ") + sqlite3_errstr(rc));
  ensureApplicationSupportDirectory();
  return ensureOwnPrivateFolder(applicationSupportDirectory() / "bancos");
}

Task<void> prepararMotorDeMidiaPadrao() {
  co_await invokePlatformMethod("narvo/media_engine", "ensureInitialized");
}

Task<void> prepareLocalStorage(BootstrapEnvironment env) {
  databasesSlot() = co_await runBlockingIo(prepareDatabaseFolder);
  if (env.prepararMotorDeMidia) co_await env.prepararMotorDeMidia();
  else co_await prepararMotorDeMidiaPadrao();
  setDeviceType(DeviceType::desktop);
}

// The local loads run together (settings, playback and desktop preferences); each opens the
// preferences store first. The providers of later subsystems join this tuple.
using CargasLocais = std::tuple<std::shared_ptr<SettingsProvider>, std::shared_ptr<shell::PreferenciasDeReproducao>,
                                 std::shared_ptr<shell::PreferenciasDesktop>>;

Task<std::shared_ptr<shell::PreferenciasDeReproducao>> carregarReproducao(BootstrapEnvironment env) {
  Task<AppPreferences*> abrir = env.abrirPreferencias ? env.abrirPreferencias() : AppPreferences::instance();
  AppPreferences* prefs = co_await abrir;
  co_return co_await shell::carregarPreferenciasDeReproducao(prefs);
}

Task<std::shared_ptr<shell::PreferenciasDesktop>> carregarDesktop(BootstrapEnvironment env) {
  Task<AppPreferences*> abrir = env.abrirPreferencias ? env.abrirPreferencias() : AppPreferences::instance();
  AppPreferences* prefs = co_await abrir;
  // Publishes the zoom and the compact-grid switch for code without the services at hand.
  co_return co_await shell::carregarPreferenciasDesktop(prefs);
}

Task<CargasLocais> carregarDadosLocais(BootstrapEnvironment env) {
  Task<std::shared_ptr<SettingsProvider>> settings = SettingsProvider::load(env.abrirPreferencias);
  Task<std::shared_ptr<shell::PreferenciasDeReproducao>> reproducao = carregarReproducao(env);
  Task<std::shared_ptr<shell::PreferenciasDesktop>> desktop = carregarDesktop(env);
  CargasLocais cargas = co_await whenAll(std::move(settings), std::move(reproducao), std::move(desktop));
  co_return cargas;
}

}  // namespace

const std::filesystem::path& databasesDirectory() { return databasesSlot(); }

Task<std::shared_ptr<AppServices>> bootstrapApp(BootstrapOptions options, BootstrapEnvironment env) {
  Clock& clock = env.clock ? *env.clock : defaultClock();

  co_await runInBackground(initialiseDateFormatting);
  ui_kit::configureImageCache(ui_kit::kDecodedImageCacheImages, ui_kit::kDecodedImageCacheBytes);
  co_await prepareLocalStorage(env);
  if (env.iniciarJanela) co_await env.iniciarJanela();

  // Not awaited: records logged before it has registered its handler are not reported.
  if (env.iniciarRelatorDeErros) detach(RemoteErrorReporter::instance().initialize(), "RemoteErrorReporter.initialize");
  if (env.detectarCapacidade) {
    // Not awaited; until it decides, readers get midRange.
    // The image cache manager is made again with the decided profile's file limit.
    startDeviceCapacityDetection(DeviceCapacityService::instance(), [] { ui_kit::resetImageCacheManager(); });
  }

  CargasLocais cargas =
      co_await withTimeout(carregarDadosLocais(env), kLimiteDosDadosLocais, kMensagemDadosLocaisLentos, clock);

  auto services = std::make_shared<AppServices>();
  services->settingsProvider = std::move(std::get<0>(cargas));
  services->preferenciasDeReproducao = std::move(std::get<1>(cargas));
  services->preferenciasDesktop = std::move(std::get<2>(cargas));
  // Step 21: the self-update service; it closes the application once an install has started.
  services->atualizacao = options.existingAtualizacao
                              ? options.existingAtualizacao
                              : std::make_shared<AtualizacaoDoApp>(std::make_shared<ClienteDeAtualizacao>(), clock,
                                                                   [] { return shell::fecharAplicativo(); });
  // autoLogin: the automatic sign-in step joins with the account provider
  co_return services;
}

}  // namespace narvo::bootstrap
