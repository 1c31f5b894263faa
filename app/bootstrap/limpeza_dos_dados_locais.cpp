/*
 * Wipes one user's local data as a list of labelled steps, and queues whole wipes so that they
 * never overlap. The step list is built in full before the runner awaits its first entry, so what
 * the steps need from the accounts must be read beforehand. Errors stop at the step that raised
 * them, and the queue likewise lets a wipe start after a failed one.
 */
#include "app/bootstrap/limpeza_dos_dados_locais.hpp"

#include <exception>
#include <functional>
#include <utility>

#include "app/browse/buscas_recentes.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::bootstrap {

using core::Task;

namespace {

// Turns a plain call into a Task so that it can stand among the asynchronous steps. The function
// is taken by value, so the coroutine keeps its own copy.
Task<void> limpezaEmSincronia(std::function<void()> acao) {
  acao();
  co_return;
}

// The null arm of the steps' conditionals: it gives them a Task to return when there is nothing to
// wipe.
Task<void> limpezaPronta() { co_return; }

// Step 6 reports a Failure instead of throwing: logged here, and the wipe goes on.
Task<void> limparBuscasRecentes(core::AppPreferences* preferencias) {
  core::Result<void> resultado = co_await clearRecentSearches(preferencias);
  if (resultado.isFailure())
    core::Logger::warning(resultado.error().message(), kContextoDaLimpeza, resultado.error().toString());
}

}  // namespace

Task<void> LimpezaDosDadosLocais::executar(std::vector<PassoDeLimpeza> passos) {
  for (PassoDeLimpeza& passo : passos) {
    // Both the call that creates the task and the wait for it are inside the try, so a step
    // failing at either point is logged and the loop moves on.
    try {
      Task<void> acao = passo.acao();
      co_await acao;
    } catch (...) {
      // The print filter and the reporter mask stream addresses the error text may carry.
      core::Logger::error("Falha ao apagar " + passo.rotulo, kContextoDaLimpeza, std::current_exception());
    }
  }
}

Task<void> LimpezaDosDadosLocais::passos(DadosLocais d, bool incluirControleParental) {
  // The ids are copied before any step runs, because the first step clears the accounts they come
  // from. With two accounts the list has ten steps, eight fixed and two for progress, or eleven
  // with the parental one.
  std::vector<std::string> ids;
  if (d.contas)
    for (const auto& conta : d.contas->accounts()) ids.push_back(conta.id());
  if (d.controleParental) d.controleParental->forgetLocalState();

  std::vector<PassoDeLimpeza> passos;
  // Shared parts are captured by value, so a step keeps its provider alive. The parts held as raw
  // pointers must outlive the wipe.
  auto contas = d.contas;
  passos.emplace_back("as contas e os dados delas", [contas] { return contas ? contas->clearAll() : limpezaPronta(); });
  catalogue_data::ContentDatabase* catalogo = d.catalogo;
  passos.emplace_back("o catálogo", [catalogo] { return catalogo ? catalogo->wipe() : limpezaPronta(); });
  auto progresso = d.progresso;
  passos.emplace_back("o progresso", [progresso] { return progresso ? progresso->clearCurrentUser() : limpezaPronta(); });
  for (const std::string& id : ids)
    passos.emplace_back("o progresso da conta " + id,
                        [progresso, id] { return progresso ? progresso->store().clearUser(id) : limpezaPronta(); });
  library::DownloadsProvider* downloads = d.downloads;
  passos.emplace_back("a conta dos downloads",
                      [downloads] { return downloads ? downloads->switchUser(std::nullopt) : limpezaPronta(); });
  core::AppPreferences* preferencias = d.preferencias;
  passos.emplace_back("as buscas recentes", [preferencias] { return limparBuscasRecentes(preferencias); });
  library::ContentProgressCache* sessao = d.sessao;
  passos.emplace_back("a sessão guardada", [sessao] { return sessao ? sessao->forgetLastAccount() : limpezaPronta(); });
  sources::EpgService* guia = d.guia;
  passos.emplace_back("o guia de programação", [guia] { return guia ? guia->forgetCachedGuides() : limpezaPronta(); });
  catalogue_data::ContentPreloader* carregamento = d.carregamento;
  passos.emplace_back("o carregamento do catálogo", [carregamento] {
    return limpezaEmSincronia([carregamento] {
      if (carregamento) carregamento->reset();
    });
  });
  if (incluirControleParental) {
    auto parental = d.controleParental;
    passos.emplace_back("o controle parental", [parental] { return parental ? parental->resetPin() : limpezaPronta(); });
  }
  co_await executar(std::move(passos));
}

Task<core::Result<void>> clearRecentSearches(core::AppPreferences* preferencias) {
  try {
    // Thrown inside the try on purpose: a null store takes the same path to a Failure as a failing
    // remove.
    if (!preferencias) throw std::runtime_error("sem preferências");
    preferencias->remove(browse::kChaveDasBuscasRecentes);
  } catch (const std::exception& e) {
    co_return core::Failure(core::ApiError("BUSCAS_RECENTES_NAO_LIMPAS",
                                           std::string("Falha ao limpar as buscas recentes: ") + e.what(), ""));
  }
  co_return core::Success();
}

namespace {

Task<void> emptyChain() { co_return; }

// Waits for the previous link before calling the wipe, so the wipe's work cannot begin early. Its
// own error still reaches whoever awaits the returned task.
Task<void> after(Task<void> previous, std::function<Task<void>()> wipe) {
  try {
    co_await previous;
  } catch (...) {
    // The runner logs its own failures; the next wipe runs anyway.
  }
  Task<void> current = wipe();
  co_await current;
}

}  // namespace

CleanupQueue::CleanupQueue() : last_(emptyChain()) {}

Task<void> CleanupQueue::enqueue(std::function<Task<void>()> wipe) {
  // The new link becomes the tail. After queueing A and then B, B waits for A, and awaiting the
  // tail covers both.
  last_ = after(last_, std::move(wipe));
  return last_;
}

}  // namespace narvo::bootstrap
