/*
 * Runs the start-up steps strictly one after another: ICU data, then SQLite and the database
 * folder, then the media engine, the optional window step and the preferences store. Each step is
 * awaited before the next begins, and an exception from one ends the sequence, so no services
 * object is returned. Hooks in the environment replace the defaults where they are set. The folder
 * path is kept in one static slot, which other code reads through databasesDirectory().
 */
#include "app/core/bootstrap/bootstrap.hpp"

#include <sqlite3.h>
#include <unicode/uclean.h>

#include <stdexcept>

#include "app/core/async/when_all.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "app/core/platform/standard_folders.hpp"

namespace narvo::core {

namespace {

// Empty until prepareLocalStorage fills it. No lock guards it, so read it only after that step has
// finished.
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
  auto folder = ensureApplicationSupportDirectory() / "bancos";
  std::filesystem::create_directories(folder);
  return folder;
}

Task<void> prepararMotorDeMidiaPadrao() {
  co_await invokePlatformMethod("narvo/media_engine", "ensureInitialized");
}

Task<void> prepareLocalStorage(BootstrapEnvironment env) {
  databasesSlot() = co_await runInBackground(prepareDatabaseFolder);
  if (env.prepararMotorDeMidia) co_await env.prepararMotorDeMidia();
  else co_await prepararMotorDeMidiaPadrao();
}

}  // namespace

const std::filesystem::path& databasesDirectory() { return databasesSlot(); }

Task<std::shared_ptr<AppServices>> bootstrapApp(BootstrapOptions options, BootstrapEnvironment env) {
  Clock& clock = env.clock ? *env.clock : defaultClock();

  co_await runInBackground(initialiseDateFormatting);
  co_await prepareLocalStorage(env);
  if (env.iniciarJanela) co_await env.iniciarJanela();

  // The local loads all read the preferences store first; opening it is what can stall.
  Task<AppPreferences*> preferencias = env.abrirPreferencias ? env.abrirPreferencias() : AppPreferences::instance();
  // Only this wait has a time limit; the steps before it run as long as they take.
  co_await withTimeout(std::move(preferencias), kLimiteDosDadosLocais, kMensagemDadosLocaisLentos, clock);

  (void)options;  // autoLogin: the automatic sign-in step joins with the account provider
  co_return std::make_shared<AppServices>();
}

}  // namespace narvo::core
