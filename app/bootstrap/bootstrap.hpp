#pragma once
// The composition root: brings up the application's long-lived services in a fixed order, under
// time limits. It sits above every subsystem (it wires their services), so nothing but the
// root view and the library's entry includes it.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/catalogue/xtream_provider.hpp"
#include "app/account/auth_provider.hpp"
#include "app/bootstrap/active_account_listener.hpp"
#include "app/catalogue_data/agenda_de_jogos.hpp"
#include "app/catalogue_data/atualizacao_de_conteudo.hpp"
#include "app/catalogue_data/content_database.hpp"
#include "app/catalogue_data/content_preloader.hpp"
#include "app/sources/epg_service.hpp"
#include "app/catalogue_data/trending_service.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/core/update/atualizacao_do_app.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_de_reproducao.hpp"
#include "app/shell/preferencias_desktop.hpp"

namespace narvo::bootstrap {

// What bootstrapApp returns; created once and kept for the run. Each subsystem's provider joins
// it as that subsystem arrives.
struct AppServices {
  std::shared_ptr<core::SettingsProvider> settingsProvider;
  std::shared_ptr<catalogue::XtreamProvider> xtreamProvider;
  std::shared_ptr<account::AuthProvider> authProvider;
  std::shared_ptr<shell::PreferenciasDeReproducao> preferenciasDeReproducao;
  std::shared_ptr<shell::PreferenciasDesktop> preferenciasDesktop;
  std::shared_ptr<sources::EpgService> epgService;  // EpgService::instance(), lent
  std::shared_ptr<core::AtualizacaoDoApp> atualizacaoDoApp;
  std::shared_ptr<settings::ParentalControlProvider> parentalControlProvider;
  // Bound to the active account before the first screen; follows it for the run.
  std::shared_ptr<library::ContentProgressProvider> contentProgressProvider;
  std::shared_ptr<catalogue_data::TrendingService> trendingService;  // TrendingService::instance(), lent
  std::shared_ptr<catalogue_data::AgendaDeJogos> agendaDeJogos;       // AgendaDeJogos::instance(), lent
  // The shell's navigation state, for the whole run; a sign-out resets it.
  std::shared_ptr<shell::NavegacaoDesktop> navegacaoDesktop;
  // The catalogue's local copy (the singletons, lent): the SQLite mirror, the start-up preload
  // and the full refresh.
  std::shared_ptr<catalogue_data::ContentDatabase> contentDatabase;
  std::shared_ptr<catalogue_data::ContentPreloader> contentPreloader;
  std::shared_ptr<catalogue_data::AtualizacaoDeConteudo> atualizacaoDeConteudo;
};

inline constexpr std::chrono::seconds kLimiteDosDadosLocais{15};
inline constexpr std::chrono::seconds kLimiteDosPerfisDeBuffer{8};
inline constexpr const char* kMensagemDadosLocaisLentos = "Os dados locais demoraram demais para abrir";

struct BootstrapOptions {
  // Taken instead of a new provider (its callbacks are set again).
  std::shared_ptr<account::AuthProvider> existingAuthProvider;
  // Starts the start-up sign-in (not awaited).
  bool autoLogin = true;
  std::shared_ptr<core::AtualizacaoDoApp> existingAtualizacao;  // taken instead of a new one
};

// What the bootstrap reaches outside itself; tests replace parts of it.
struct BootstrapEnvironment {
  core::Clock* clock = nullptr;                                        // defaultClock() when null
  std::function<core::Task<core::AppPreferences*>()> openPreferences;  // AppPreferences::instance when empty
  std::function<core::Task<void>()> startWindow;         // JanelaDesktop.iniciar without arguments
  std::function<core::Task<void>()> prepareMediaEngine;  // the media engine's one-time set-up
  // The servers' buffer profiles; loadAdaptiveProfiles from openPreferences' store when empty.
  std::function<core::Task<void>()> loadBufferProfiles;
  bool detectCapacity = true;                            // start DeviceCapacityService
  bool startErrorReporter = true;                        // start RemoteErrorReporter
  catalogue::XtreamProviderOptions xtream;               // the catalogue provider's parts
  settings::ParentalControlDependencies parental;        // its preferences come from openPreferences
  bool startNetworkMonitor = true;                       // start NetworkTypeMonitor
  // The active account's source and the progress binding; XtreamProvider and
  // ContentProgressProvider fill them when they join (no listener while there is no source).
  ActiveAccountHooks activeAccount;
  sources::EpgService* epg = nullptr;  // EpgService::instance() when null
  catalogue_data::TrendingService* trending = nullptr;  // TrendingService::instance() when null
  library::ContentProgressCache* progressCache = nullptr;  // ContentProgressCache::instance() when null
  // XtreamProvider.addWatchedKey (account id, watched key): the progress provider's onWatched.
  std::function<void(std::string accountId, std::string key)> addWatchedKey;
  // The catalogue's local copy; the instance() of each when null.
  catalogue_data::ContentDatabase* contentDatabase = nullptr;
  catalogue_data::ContentPreloader* contentPreloader = nullptr;
  catalogue_data::AtualizacaoDeConteudo* contentUpdate = nullptr;
};

// Runs once per process in practice (the root keeps the task). Fails with the first failing
// step's error; the local loads together fail with core::TimeoutError(kMensagemDadosLocaisLentos)
// after kLimiteDosDadosLocais (the loads go on in the background).
core::Task<std::shared_ptr<AppServices>> bootstrapApp(BootstrapOptions options = {}, BootstrapEnvironment environment = {});

// The SQLite catalogue's folder, "<application support>/bancos", once prepareLocalStorage ran.
const std::filesystem::path& databasesDirectory();

}  // namespace narvo::bootstrap
