/*
 * Keeps a filtered copy of the provider's watch history and calls mudou_ when it changes. Provider
 * changes go through a timer, so a burst of them costs one reload. Removals write to the provider
 * and then reload, which leaves reloadHistory as the one place that replaces historico_.
 */
#include "app/browse/my_list_history.hpp"

#include <utility>

#include "app/browse/regras_da_minha_lista.hpp"
#include "app/library/content_progress_provider.hpp"

namespace narvo::browse {

using library::ContentProgressModel;

MyListHistory::MyListHistory(std::shared_ptr<library::ContentProgressProvider> provedor,
                                             core::Clock* clock, std::function<void()> mudou)
    : provedor_(std::move(provedor)),
      clock_(clock ? clock : &core::defaultClock()),
      mudou_(std::move(mudou)),
      espera_(*clock_) {}

MyListHistory::~MyListHistory() {
  // Coroutines still waiting on the provider test their token on resuming, so after this they
  // leave the destroyed members alone.
  vivo_.revoke();
  espera_.cancel();
  if (provedor_ && ouvinte_) provedor_->removeListener(ouvinte_);
}

void MyListHistory::start() {
  // An ouvinte_ of 0 means not listening yet; a second start would otherwise register twice.
  if (!provedor_ || ouvinte_) return;
  ouvinte_ = provedor_->addListener([this] { onProgressChanged(); });
  core::detach(reloadHistory(), "HistoricoDaMinhaLista.reloadHistory");
}

void MyListHistory::onProgressChanged() {
  // Restarts the wait: changes at 0, 300 and 600 ms lead to one reload at 1300 ms.
  espera_.cancel();
  espera_.start(kEsperaDaRecargaDoHistorico,
                [this] { core::detach(reloadHistory(), "HistoricoDaMinhaLista.reloadHistory"); });
}

core::Task<void> MyListHistory::reloadHistory() {
  if (!provedor_) co_return;
  auto vivo = vivo_.token();
  // The local pointer keeps the provider alive across the await even if this object goes away.
  auto provedor = provedor_;
  // With a count of 1, an empty result that equals the initial empty historico_ still reaches
  // mudou_.
  ++recargas_;
  std::vector<ContentProgressModel> registros = co_await provedor->getWatchHistory();
  if (!vivo) co_return;
  std::vector<ContentProgressModel> entradas = entradasDoHistorico(std::move(registros));
  // A reload that finds the same records (a change of a channel, a write of the same position)
  // leaves the page as it is.
  if (entradas == historico_ && recargas_ > 1) co_return;
  historico_ = std::move(entradas);
  if (mudou_) mudou_();
}

core::Task<void> MyListHistory::removeHistoryEntry(std::string contentId) {
  if (!provedor_) co_return;
  auto vivo = vivo_.token();
  auto provedor = provedor_;
  co_await provedor->removeProgress(std::move(contentId));
  if (!vivo) co_return;
  co_await reloadHistory();
}

core::Task<void> MyListHistory::clearHistory(std::function<core::Task<bool>()> confirmar) {
  if (!provedor_) co_return;
  auto vivo = vivo_.token();
  auto provedor = provedor_;
  const bool sim = co_await confirmar();
  if (!vivo || !sim) co_return;
  // A reload during the awaits may replace historico_, so the loop walks its own copy.
  const std::vector<ContentProgressModel> copia = historico_;
  for (const ContentProgressModel& e : copia) co_await provedor->removeProgress(e.contentId);
  if (!vivo) co_return;
  co_await reloadHistory();
}

}  // namespace narvo::browse
