#include "app/bootstrap/bootstrap.hpp"

#include <sqlite3.h>
#include <unicode/uclean.h>

#include <stdexcept>

#include "app/bootstrap/limpeza_dos_dados_locais.hpp"
#include "app/bootstrap/local_catalogue.hpp"
#include "app/bootstrap/progress_binding.hpp"
#include "app/bootstrap/trending_binding.hpp"
#include "app/core/update/cliente_de_atualizacao.hpp"
#include "app/library/disk_space_service.hpp"
#include "app/core/async/timeout_error.hpp"
#include "app/sources/network_type_monitor.hpp"
#include "app/core/async/when_all.hpp"
#include "app/core/capacity/device_capacity_service.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/storage/sqlite_db.hpp"
#include "app/core/reporting/remote_error_reporter.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/library/ranged_downloader.hpp"
#include "app/playback/adaptive_buffer_manager.hpp"
#include "app/playback/media_engine_player_platform.hpp"
#include "app/playback/media_engine_settings.hpp"
#include "app/playback/playback_state.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/ui_kit/images/decoded_image_cache.hpp"
#include "engine/startup_trace.hpp"

namespace narvo::bootstrap {

using namespace core;

namespace {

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

// The media library's one-time set-up loads libmpv with its few hundred libraries and starts a
// throw-away player core, on a thread of the plug-in's own (about 100 ms). Asked for when the
// start-up begins, it runs beside the first steps, and the step that waits for it finds it done;
// a failure still fails that step, which asks again.
Task<void> warmUpMediaEngine() {
  try {
    co_await prepararMotorDeMidiaPadrao();
  } catch (...) {
  }
}

Task<void> prepareLocalStorage(BootstrapEnvironment env) {
  setDatabasesFolder(co_await runBlockingIo(prepareDatabaseFolder));
  if (env.prepareMediaEngine) co_await env.prepareMediaEngine();
  else co_await prepararMotorDeMidiaPadrao();
  setDeviceType(DeviceType::desktop);
}

// The local loads run together (settings, the catalogue provider, playback and desktop
// preferences, parental control); each opens the preferences store first. Later subsystems
// join this tuple.
using CargasLocais = std::tuple<std::shared_ptr<SettingsProvider>, std::shared_ptr<catalogue::XtreamProvider>,
                                 std::shared_ptr<shell::PreferenciasDeReproducao>, std::shared_ptr<shell::PreferenciasDesktop>,
                                 std::shared_ptr<settings::ParentalControlProvider>>;

Task<std::shared_ptr<shell::PreferenciasDeReproducao>> carregarReproducao(BootstrapEnvironment env) {
  Task<AppPreferences*> abrir = env.openPreferences ? env.openPreferences() : AppPreferences::instance();
  AppPreferences* prefs = co_await abrir;
  co_return co_await shell::carregarPreferenciasDeReproducao(prefs);
}

Task<std::shared_ptr<shell::PreferenciasDesktop>> carregarDesktop(BootstrapEnvironment env) {
  Task<AppPreferences*> abrir = env.openPreferences ? env.openPreferences() : AppPreferences::instance();
  AppPreferences* prefs = co_await abrir;
  // Publishes the zoom and the compact-grid switch for code without the services at hand.
  co_return co_await shell::carregarPreferenciasDesktop(prefs);
}

Task<CargasLocais> carregarDadosLocais(BootstrapEnvironment env) {
  Task<std::shared_ptr<SettingsProvider>> settings = SettingsProvider::load(env.openPreferences);
  Task<std::shared_ptr<catalogue::XtreamProvider>> xtream = catalogue::XtreamProvider::create(env.xtream, env.openPreferences);
  Task<std::shared_ptr<shell::PreferenciasDeReproducao>> reproducao = carregarReproducao(env);
  Task<std::shared_ptr<shell::PreferenciasDesktop>> desktop = carregarDesktop(env);
  settings::ParentalControlDependencies parental = env.parental;
  if (!parental.openPreferences) parental.openPreferences = env.openPreferences;
  Task<std::shared_ptr<settings::ParentalControlProvider>> controleParental =
      settings::ParentalControlProvider::create(std::move(parental));
  CargasLocais cargas = co_await whenAll(std::move(settings), std::move(xtream), std::move(reproducao), std::move(desktop),
                                         std::move(controleParental));
  co_return cargas;
}

// ApiClient's reports reach the account; they hold it weakly, as the client outlives everything.
void ligarConta(const std::shared_ptr<account::AuthProvider>& conta) {
  std::weak_ptr<account::AuthProvider> fraca = conta;
  conta->api().setOnSessionExpired([fraca] {
    if (auto c = fraca.lock()) detach(c->logout(true), "AuthProvider.logout");
  });
  conta->api().setOnAccountBlocked([fraca](BlockedAccountInfo info) {
    if (auto c = fraca.lock()) c->handleAccountBlocked(std::move(info));
  });
}

// onSignedIn: a wipe still running ends first (a quick sign-in after a sign-out must not have
// its data removed), then the parental configuration is read again, then the server accounts of
// the cloud are merged into the local list (the merge keeps its own running and done flags; its
// failures end here), then the watch progress follows the active account the merge left.
Task<void> aoEntrar(std::weak_ptr<AppServices> fracos, std::shared_ptr<CleanupQueue> limpezas) {
  Task<void> limpeza = limpezas->drained();
  co_await limpeza;
  auto servicos = fracos.lock();
  if (!servicos) co_return;
  if (auto p = servicos->parentalControlProvider) co_await p->reload();
  auto provedor = servicos->xtreamProvider;
  if (!provedor) co_return;
  try {
    co_await provedor->runCloudSync();
  } catch (...) {
    // The next sign-in merges again.
  }
  auto ativa = provedor->activeAccountId();
  if (ativa && servicos->contentProgressProvider) servicos->contentProgressProvider->updateUser(*ativa);
}

// The services are read when a sign-in happens: the progress provider is made after this.
void ligarAposEntrar(const std::shared_ptr<account::AuthProvider>& conta, const std::shared_ptr<AppServices>& servicos,
                     std::shared_ptr<CleanupQueue> limpezas) {
  std::weak_ptr<AppServices> fracos = servicos;
  conta->onSignedIn = [fracos, limpezas] { detach(aoEntrar(fracos, limpezas), "AuthProvider.onSignedIn"); };
}

// What a wipe acts on, read when it starts.
DadosLocais dadosLocaisDe(const AppServices& s, AppPreferences* preferencias, library::ContentProgressCache& sessao) {
  DadosLocais d;
  d.controleParental = s.parentalControlProvider;
  d.progresso = s.contentProgressProvider;
  d.contas = s.xtreamProvider;
  d.catalogo = s.contentDatabase.get();
  d.carregamento = s.contentPreloader.get();
  d.guia = s.epgService.get();
  d.downloads = library::DownloadsProvider::instance();
  d.sessao = &sessao;
  d.preferencias = preferencias;
  return d;
}

// Step 15: a sign-out (not expired) starts the wipe without the parental step and without
// waiting; another user's sign-in awaits it with that step. Both go on one chain.
void ligarLimpezas(const std::shared_ptr<AppServices>& servicos, std::shared_ptr<CleanupQueue> limpezas,
                   AppPreferences* preferencias, library::ContentProgressCache& sessao) {
  std::weak_ptr<AppServices> fracos = servicos;
  auto limpar = [fracos, preferencias, &sessao](bool incluirControleParental) -> Task<void> {
    auto s = fracos.lock();
    if (!s) return LimpezaDosDadosLocais::executar({});
    return LimpezaDosDadosLocais::passos(dadosLocaisDe(*s, preferencias, sessao), incluirControleParental);
  };
  servicos->authProvider->onSignedOut = [fracos, limpezas, limpar](bool expired) {
    auto s = fracos.lock();
    if (s && s->navegacaoDesktop) s->navegacaoDesktop->reiniciar();
    if (expired) return;
    detach(limpezas->enqueue([limpar] { return limpar(false); }), "LimpezaDosDadosLocais.passos");
  };
  servicos->authProvider->onLocalDataOwnerChanged = [limpezas, limpar] {
    return limpezas->enqueue([limpar] { return limpar(true); });
  };
}

// Holds the provider until its start-up attempt ends.
Task<void> entrarAoIniciar(std::shared_ptr<account::AuthProvider> conta) { co_await conta->tryAutoLogin(true); }

// The chosen download folder, copied into the storage that names the download folder.
void syncDownloadsFolderSetting(const shell::PreferenciasDesktop& desktop) {
  library::DownloadStorage::instance().setChosenFolder(desktop.pastaDeDownloads());
}

// The one download engine, made before the download queue, and the folder kept in step with
// the desktop preferences.
void prepareDownloads(const std::shared_ptr<shell::PreferenciasDesktop>& desktop) {
  std::weak_ptr<shell::PreferenciasDesktop> weak = desktop;
  syncDownloadsFolderSetting(*desktop);
  desktop->addListener([weak] {
    if (auto d = weak.lock()) syncDownloadsFolderSetting(*d);
  });
  if (library::RangedDownloader::instance()) return;
  library::RangedDownloaderOptions options;
  options.maxParallel = [weak] {  // maxParallelDownloadsCallback
    auto d = weak.lock();
    return d ? d->downloadsSimultaneos() : 1;
  };
  options.freeBytes = [](std::string path) {  // freeBytesCallback
    return library::DiskSpaceService::instance().freeBytes(std::move(path));
  };
  library::RangedDownloader::setInstance(std::make_unique<library::RangedDownloader>(std::move(options)));
}

// Step 5: the servers' buffer profiles, for at most 8 s; a slow read goes on by itself.
Task<void> carregarPerfisDeBuffer(BootstrapEnvironment env, Clock& clock) {
  Task<void> carga = env.loadBufferProfiles ? env.loadBufferProfiles()
                                                : playback::loadAdaptiveProfiles(env.openPreferences);
  try {
    co_await withTimeout(std::move(carga), kLimiteDosPerfisDeBuffer, clock);
  } catch (const TimeoutError&) {
    // The load finishes in the background; until then every server starts at the lightest.
  }
}

// Step 17: both engine switches follow "desktop.hardware"; the subtitle bound is fixed.
void syncHardwareDecodingSetting(const shell::PreferenciasDesktop& desktop) {
  playback::MediaEngineSettings::hardwareDecoding = desktop.decodificacaoPorHardware();
  playback::MediaEngineSettings::liveHardwareDecoding = desktop.decodificacaoPorHardware();
  playback::MediaEngineSettings::subtitleMaxFontSize = 64.0;
}

void prepararMotorDeReproducao(const std::shared_ptr<shell::PreferenciasDesktop>& desktop) {
  std::weak_ptr<shell::PreferenciasDesktop> weak = desktop;
  syncHardwareDecodingSetting(*desktop);
  desktop->addListener([weak] {
    if (auto d = weak.lock()) syncHardwareDecodingSetting(*d);
  });
  // The process's player backend: libmpv drawn through the video output plug-in.
  if (!playback::PlayerPlatform::instance()) {
    playback::MediaEnginePlayerOptions options;
    options.pictureOptions = playback::MediaEnginePlayerPlatform::defaultPictureOptions();
    playback::PlayerPlatform::setInstance(std::make_shared<playback::MediaEnginePlayerPlatform>(std::move(options)));
  }
}

// The download queue over the engine, started without waiting, following the catalogue's active
// account (none: an empty queue). The stream addresses of its items are rebuilt from that account.
void startDownloadsQueue(const std::shared_ptr<catalogue::XtreamProvider>& xtream, AppPreferences* prefs,
                         const library::ContentProgressCache& progresso) {
  if (library::DownloadsProvider::instance() || !library::RangedDownloader::instance()) return;
  std::weak_ptr<catalogue::XtreamProvider> fonte = xtream;
  library::DownloadsProviderOptions options;
  options.engine = library::RangedDownloader::instance();
  options.preferences = prefs;
  // The active account, else the last one the progress cache names (fresh for a day).
  options.lastAccountId = [fonte, prefs, &progresso]() -> std::optional<std::string> {
    auto provider = fonte.lock();
    if (auto active = provider ? provider->activeAccountId() : std::nullopt) return active;
    return prefs ? progresso.lastAccountIdIn(*prefs) : std::nullopt;
  };
  options.streamUrlFor = [fonte](const library::DownloadItem& item) -> std::optional<std::string> {
    auto provider = fonte.lock();
    if (!provider || provider->activeAccountId() != item.contaId) return std::nullopt;
    return provider->buildStreamUrl(item.streamId(), item.streamKind(), item.fileExtension);
  };
  library::DownloadsProvider::setInstance(std::make_unique<library::DownloadsProvider>(std::move(options)));
  library::DownloadsProvider* queue = library::DownloadsProvider::instance();
  detach(queue->start(), "DownloadsProvider.start");
  if (xtream) {
    xtream->addListener([fonte, queue] {
      if (auto provider = fonte.lock()) detach(queue->switchUser(provider->activeAccountId()), "DownloadsProvider.switchUser");
    });
  }
}

}  // namespace

const std::filesystem::path& databasesDirectory() { return databasesFolder(); }

Task<std::shared_ptr<AppServices>> bootstrapApp(BootstrapOptions options, BootstrapEnvironment env) {
  Clock& clock = env.clock ? *env.clock : defaultClock();
  engine::markStartup("bootstrap-started");

  if (!env.prepareMediaEngine) detach(warmUpMediaEngine(), "warmUpMediaEngine");
  co_await runInBackground(initialiseDateFormatting);
  engine::markStartup("date-formats-loaded");
  ui_kit::configureImageCache(ui_kit::kDecodedImageCacheImages, ui_kit::kDecodedImageCacheBytes);
  co_await prepareLocalStorage(env);
  engine::markStartup("local-storage-ready");
  if (env.startWindow) co_await env.startWindow();
  co_await carregarPerfisDeBuffer(env, clock);
  engine::markStartup("buffer-profiles-loaded");

  if (env.startNetworkMonitor) detach(sources::NetworkTypeMonitor::instance().start(), "NetworkTypeMonitor.start");
  // Not awaited: records logged before it has registered its handler are not reported.
  if (env.startErrorReporter) detach(RemoteErrorReporter::instance().initialize(), "RemoteErrorReporter.initialize");
  if (env.detectCapacity) {
    // Not awaited; until it decides, readers get midRange.
    // The image cache manager is made again with the decided profile's file limit.
    startDeviceCapacityDetection(DeviceCapacityService::instance(), [] { ui_kit::resetImageCacheManager(); });
  }

  library::ContentProgressCache& progresso = env.progressCache ? *env.progressCache : library::ContentProgressCache::instance();

  CargasLocais cargas =
      co_await withTimeout(carregarDadosLocais(env), kLimiteDosDadosLocais, kMensagemDadosLocaisLentos, clock);

  engine::markStartup("local-loads-done");
  auto services = std::make_shared<AppServices>();
  services->settingsProvider = std::move(std::get<0>(cargas));
  services->xtreamProvider = std::move(std::get<1>(cargas));
  services->preferenciasDeReproducao = std::move(std::get<2>(cargas));
  services->preferenciasDesktop = std::move(std::get<3>(cargas));
  services->parentalControlProvider = std::move(std::get<4>(cargas));
  // The catalogue records the last account in the progress cache, and a sign-out forgets it.
  if (services->xtreamProvider && !services->xtreamProvider->hooks().rememberLastAccount)
    services->xtreamProvider->hooks().rememberLastAccount = rememberLastAccountIn(progresso);
  // Another account's playback starts clean: the now-playing state, the keep-awake lock, the images.
  if (services->xtreamProvider && !services->xtreamProvider->hooks().resetPlaybackState)
    services->xtreamProvider->hooks().resetPlaybackState = [] {
      core::detach(playback::resetPlaybackState(), "resetPlaybackState");
    };
  catalogue_data::TrendingService& trending = env.trending ? *env.trending : catalogue_data::TrendingService::instance();
  services->trendingService = std::shared_ptr<catalogue_data::TrendingService>(std::shared_ptr<catalogue_data::TrendingService>{}, &trending);
  if (services->xtreamProvider) bindTrending(services->xtreamProvider->hooks(), trending);
  services->agendaDeJogos =
      std::shared_ptr<catalogue_data::AgendaDeJogos>(std::shared_ptr<catalogue_data::AgendaDeJogos>{}, &catalogue_data::AgendaDeJogos::instance());
  prepararMotorDeReproducao(services->preferenciasDesktop);
  prepareDownloads(services->preferenciasDesktop);
  Task<AppPreferences*> abrirFila = env.openPreferences ? env.openPreferences() : AppPreferences::instance();
  AppPreferences* preferenciasDaFila = co_await abrirFila;
  startDownloadsQueue(services->xtreamProvider, preferenciasDaFila, progresso);
  account::AuthProvider::Dependencies conta;
  conta.clock = &clock;
  conta.forgetLastAccount = [&progresso] { return progresso.forgetLastAccount(); };
  services->authProvider = options.existingAuthProvider ? options.existingAuthProvider
                                                        : std::make_shared<account::AuthProvider>(std::move(conta));
  ligarConta(services->authProvider);
  auto limpezas = std::make_shared<CleanupQueue>();
  ligarAposEntrar(services->authProvider, services, limpezas);
  // Step 13: the navigation state; a sign-out takes it back to the start.
  services->navegacaoDesktop = std::make_shared<shell::NavegacaoDesktop>();
  ligarLimpezas(services, limpezas, preferenciasDaFila, progresso);
  if (options.autoLogin) detach(entrarAoIniciar(services->authProvider), "AuthProvider.tryAutoLogin");
  sources::EpgService& epg = env.epg ? *env.epg : sources::EpgService::instance();
  services->epgService = std::shared_ptr<sources::EpgService>(std::shared_ptr<sources::EpgService>{}, &epg);

  // The guide follows the catalogue's active account unless the caller gave its own source.
  if (!env.activeAccount.activeAccountId && services->xtreamProvider) {
    std::weak_ptr<catalogue::XtreamProvider> fonte = services->xtreamProvider;
    env.activeAccount.activeAccountId = [fonte]() -> std::optional<std::string> {
      auto provider = fonte.lock();
      return provider ? provider->activeAccountId() : std::nullopt;
    };
    env.activeAccount.addListener = [fonte](std::function<void()> listener) {
      if (auto provider = fonte.lock()) provider->addListener(std::move(listener));
    };
  }
  // Steps 10 and 11: the progress binding of the active account, then its change listener.
  services->contentProgressProvider = createProgressProvider(progresso, clock);
  // A watched movie or episode is marked in the catalogue; the mark's own failures are logged there.
  if (!env.addWatchedKey && services->xtreamProvider) {
    std::weak_ptr<catalogue::XtreamProvider> catalogo = services->xtreamProvider;
    env.addWatchedKey = [catalogo](std::string account, std::string key) {
      if (auto provider = catalogo.lock())
        detach(provider->addWatchedKey(std::move(account), std::move(key)), "XtreamProvider.addWatchedKey");
    };
  }
  services->contentProgressProvider->setOnWatched(env.addWatchedKey);
  fillProgressHooks(env.activeAccount, services->contentProgressProvider);
  installLocalCatalogue(*services, env);
  if (services->xtreamProvider) followActiveAccount(services->contentProgressProvider, services->xtreamProvider, env.addWatchedKey);
  std::optional<std::string> ativa = env.activeAccount.activeAccountId ? env.activeAccount.activeAccountId() : std::nullopt;
  // The provider logs its own failures and leaves empty lists: the start-up goes on.
  if (ativa && env.activeAccount.initializeProgress) co_await env.activeAccount.initializeProgress(*ativa);
  if (ativa && env.activeAccount.updateProgressUser) env.activeAccount.updateProgressUser(*ativa);
  ActiveAccountListener::install(std::move(env.activeAccount), epg, std::move(ativa));
  // Step 21: the self-update service; it closes the application once an install has started.
  services->atualizacaoDoApp = options.existingAtualizacao
                              ? options.existingAtualizacao
                              : std::make_shared<AtualizacaoDoApp>(std::make_shared<ClienteDeAtualizacao>(), clock,
                                                                   [] { return shell::fecharAplicativo(); });
  co_return services;
}

}  // namespace narvo::bootstrap
