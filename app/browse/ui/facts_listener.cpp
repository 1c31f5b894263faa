/*
 * Keeps one card's facts current by reading them again whenever a provider of its scope notifies.
 * A new item, a fresh connection and each notification end in reler, which compares the new facts
 * with the stored ones and calls the card back only on a difference.
 */
#include "app/browse/ui/facts_listener.hpp"

#include <utility>

#include "app/catalogue/xtream_provider.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/library/downloads_provider.hpp"

namespace narvo::browse {

FactsListener::FactsListener(Gtk::Widget& widget, OnChange aoMudar) : widget_(widget), aoMudar_(std::move(aoMudar)) {}

void FactsListener::setItem(std::optional<catalogue::ContentItem> item) {
  item_ = std::move(item);
  reler();
}

void FactsListener::connect() {
  auto& escopo = ui_kit::scopeOf(&widget_);
  // When no provider was found the list is empty, so a later call looks again even in the same
  // scope.
  if (escopoLigado_ == &escopo && !ligacoes_.empty()) return;
  escopoLigado_ = &escopo;
  ligacoes_.clear();
  auto seguir = [this](core::ChangeNotifier* n) {
    if (n) ligacoes_.emplace_back(*n, n->addListener([this] { reler(); }));
  };
  seguir(escopo.findOrNull<catalogue::XtreamProvider>().get());
  seguir(filaDeDownloads(&widget_));
  seguir(escopo.findOrNull<library::ContentProgressProvider>().get());
  reler();
}

void FactsListener::reler() {
  FatosDoCartao novos = item_ ? lerFatosDoCartao(&widget_, *item_) : FatosDoCartao{};
  if (novos == fatos_) return;
  fatos_ = novos;
  ++mudancas_;
  if (aoMudar_) aoMudar_(fatos_);
}

}  // namespace narvo::browse
