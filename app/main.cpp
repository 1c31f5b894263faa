// The application library's entry: prepares the process in a fixed order, then attaches the root.
#include <glibmm/exceptionhandler.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/settings.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/async/timeout_error.hpp"
#include "app/sources/picture_urls.hpp"
#include "app/core/api/backend_url.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/bootstrap/bootstrap.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/log_print_filter.hpp"
#include "app/core/secure/secure_storage.hpp"
#include "app/core/startup/startup.hpp"
#include "app/core/version/versao_exigida.hpp"
#include "app/shell/integracao_desktop.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/frame/ui/raiz_do_aplicativo.hpp"
#include "engine/startup_trace.hpp"
#include "engine/view.hpp"

namespace {

using namespace narvo;

// Exceptions escaping gtkmm signal handlers land here instead of ending the process.
void onSignalHandlerException() {
  try {
    throw;
  } catch (...) {
    core::onFrameworkError({core::exceptionText(std::current_exception()), "a UI signal handler"});
  }
}

// NARVO_STALL_REPORT set: a 20 ms heartbeat on the main loop prints each new longest gap
// between its beats (from 50 ms) on stderr, for the end-to-end test to read.
void reportMainLoopStalls() {
  if (!std::getenv("NARVO_STALL_REPORT")) return;
  auto last = std::make_shared<gint64>(g_get_monotonic_time());
  auto longest = std::make_shared<gint64>(0);
  Glib::signal_timeout().connect(
      [last, longest] {
        const gint64 now = g_get_monotonic_time();
        const gint64 gap = (now - *last) / 1000;
        *last = now;
        if (gap > *longest && gap >= 50) {
          *longest = gap;
          std::fprintf(stderr, "narvo: longest main-loop stall %lld ms\n", static_cast<long long>(gap));
        }
        return true;
      },
      20);
}

// NARVO_STARTUP_TRACE set: the top-level window's first mapping is a start-up milestone.
void traceWindowMapped() {
  if (!engine::startupTraceOn()) return;
  engine::View* view = engine::implicitView();
  if (!view) return;
  g_signal_connect(gtk_widget_get_toplevel(view->widget()), "map-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     engine::markStartup("window-mapped");
                     return FALSE;
                   }),
                   nullptr);
}

core::Task<std::shared_ptr<bootstrap::AppServices>> inicializar() {
  bootstrap::BootstrapEnvironment env;
  env.startWindow = [] { return shell::JanelaDesktop::instance().iniciar(); };
  return bootstrap::bootstrapApp({}, std::move(env));
}

core::Task<void> narvoMain(std::vector<std::string> arguments) {
  core::ensureScaledBinding(core::globalUiZoomProvider());
  core::installLogPrintFilter();
  // Catalogue picture paths like "/api/web/image/..." are served by the backend.
  sources::setPictureBaseUrl(core::backendBaseUrl());
  co_await core::installSecureStorage();
  engine::markStartup("secure-storage-installed");
  // The keyring self-test can take seconds when the keyring hangs; it runs meanwhile.
  core::startSecureStorageSelfTest();
  Glib::add_exception_handler(sigc::ptr_fun(&onSignalHandlerException));
  core::installUncaughtErrorHook();
  core::setDistributionChannelTag(core::kCanalLinux);
  {
    // A preferences store that stalls must not keep the window from ever appearing: the check
    // then goes on in the background, and the forced-update gate follows it when it ends.
    core::Task<void> conferencia = core::VersaoExigida::instance().conferirNaPartida();
    try {
      co_await core::withTimeout(std::move(conferencia), std::chrono::seconds(2));
    } catch (const core::TimeoutError&) {
    }
  }
  engine::markStartup("version-checked");
  co_await shell::JanelaDesktop::instance().iniciar(core::startMinimized(arguments));
  engine::markStartup("window-shown");
  if (std::getenv("APPIMAGE")) core::detach(shell::integrarAppImage(), "integrarAppImage");
  frame::runRootApp(inicializar);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int narvo_app_main(int argc, const char* const* argv) {
  engine::markStartup("app-entered");
  core::markMainThread();
  Gtk::Main::init_gtkmm_internals();
  Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
  std::vector<std::string> arguments(argv, argv + argc);
  reportMainLoopStalls();
  traceWindowMapped();
  core::detach(narvoMain(std::move(arguments)), "main");
  return 0;
}
