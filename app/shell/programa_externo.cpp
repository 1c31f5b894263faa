/*
 * Runs a child process through GIO and turns its end into a coroutine result. The coroutine starts
 * the process, hands a heap-allocated completer to the asynchronous communicate call and suspends.
 * The callback takes that completer back and either fails it or completes it with the exit state
 * and the collected output. A missing program is told apart from other start failures before
 * anything is awaited.
 */
#include "app/shell/programa_externo.hpp"

#include <gio/gio.h>

#include <memory>
#include <stdexcept>

#include "app/core/async/completer.hpp"
#include "app/core/platform/glib_handles.hpp"

namespace narvo::shell {

namespace {

using Processo = core::GlibObject<GSubprocess>;

// GIO allows the exit status to be read only after a normal exit and the signal number only after
// a kill, hence the tests first. Signal 15 gives 143.
ProgramExit fimDe(GSubprocess* processo, std::string saida) {
  ProgramExit fim;
  fim.output = std::move(saida);
  if (g_subprocess_get_if_exited(processo))
    fim.code = g_subprocess_get_exit_status(processo);
  else if (g_subprocess_get_if_signaled(processo))
    fim.code = 128 + g_subprocess_get_term_sig(processo);
  else
    fim.code = -1;
  return fim;
}

void aoComunicar(GObject* origem, GAsyncResult* resultado, gpointer dados) {
  // Takes the completer back from the C callback, so it is freed on the failing path as well.
  std::unique_ptr<core::Completer<ProgramExit>> fim(static_cast<core::Completer<ProgramExit>*>(dados));
  auto* processo = G_SUBPROCESS(origem);
  GBytes* dadosBrutos = nullptr;
  GError* erroBruto = nullptr;
  const bool comunicou = g_subprocess_communicate_finish(processo, resultado, &dadosBrutos, nullptr, &erroBruto);
  const core::GlibBytes bytes(dadosBrutos);
  const core::GlibError erro(erroBruto);
  if (!comunicou) {
    fim->fail(std::make_exception_ptr(std::runtime_error(erro->message)));
    return;
  }
  std::string saida;
  if (bytes) {
    gsize n = 0;
    const auto* p = static_cast<const char*>(g_bytes_get_data(bytes.get(), &n));
    // GLib may return null for an empty block; n is then 0 and the text stays empty.
    saida.assign(p ? p : "", n);
  }
  fim->complete(fimDe(processo, std::move(saida)));
}

}  // namespace

core::Task<std::optional<ProgramExit>> executarPrograma(std::vector<std::string> argv, bool capturarSaida) {
  std::vector<const gchar*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  auto flags = capturarSaida ? G_SUBPROCESS_FLAGS_STDOUT_PIPE : G_SUBPROCESS_FLAGS_NONE;
  GError* erroBruto = nullptr;
  Processo processo(g_subprocess_newv(args.data(), flags, &erroBruto));
  if (!processo) {
    const core::GlibError erro(erroBruto);
    bool ausente = g_error_matches(erro.get(), G_SPAWN_ERROR, G_SPAWN_ERROR_NOENT);
    std::string texto = erro->message;
    if (ausente) co_return std::nullopt;
    throw std::runtime_error("cannot start " + argv.at(0) + ": " + texto);
  }
  // communicate also waits for the end when nothing is piped.
  auto* fim = new core::Completer<ProgramExit>();
  // Taken before the call starts, because the callback destroys the completer.
  core::Task<ProgramExit> terminado = fim->task();
  g_subprocess_communicate_async(processo.get(), nullptr, nullptr, aoComunicar, fim);
  co_return co_await terminado;
}

}  // namespace narvo::shell
