#pragma once
// What the favourites and history page shows, headless: the favourite counts and the kind shown
// by default, the catalogue item of a history entry and the tile's texts and bar; and the
// history itself (HistoricoDaMinhaLista): loaded from the progress provider, reloaded 700 ms
// after the last progress change, removed one entry at a time. Main loop.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/catalogue/favorites.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"
#include "app/library/content_progress_model.hpp"

namespace narvo::l10n {
class AppLocalizations;
}
namespace narvo::library {
class ContentProgressProvider;
}

namespace narvo::browse {

struct ContagemDosFavoritos {
  std::size_t filmes = 0, series = 0, canais = 0;
  std::size_t total() const { return filmes + series + canais; }
  std::size_t de(catalogue::TipoDeItem kind) const;
};
ContagemDosFavoritos contarFavoritos(const catalogue::CatalogIndex& index, const catalogue::KeySet& favoriteKeys,
                                     const catalogue::KeySet& favoriteChannelIds);
// The chosen kind; else movies when there are favourite movies, else series when there are
// favourite series, else channels.
catalogue::TipoDeItem tipoAtualDosFavoritos(std::optional<catalogue::TipoDeItem> escolhido,
                                            const ContagemDosFavoritos& contagem);

// The history tab lists movies and episodes with meaningful progress, never channels.
std::vector<library::ContentProgressModel> entradasDoHistorico(std::vector<library::ContentProgressModel> registros);
// An episode: the series by its id, else the first series of that display name; a movie: by its
// content id. None when the catalogue has no such item.
std::optional<catalogue::ContentItem> itemDoHistorico(const catalogue::CatalogIndex& index,
                                                      const library::ContentProgressModel& entrada);
// An episode: its series title; a movie: its title, else the item's display name; else empty.
std::string tituloDoHistorico(const library::ContentProgressModel& entrada, const std::optional<catalogue::ContentItem>& item);
// "T1 · E2  ·  title" (the tag alone without a title) for an episode with both numbers, else empty.
std::string subtituloDoHistorico(const l10n::AppLocalizations* textos, const library::ContentProgressModel& entrada);
// 1 when watched, else position over duration within 0..1 (0 without a duration).
double valorDaBarraDoHistorico(const library::ContentProgressModel& entrada);
// The watching date in local time, formatted "yMMMd" for the current locale.
std::string dataDoHistorico(const l10n::AppLocalizations* textos, const library::ContentProgressModel& entrada);

inline constexpr auto kEsperaDaRecargaDoHistorico = std::chrono::milliseconds(700);

class HistoricoDaMinhaLista {
 public:
  // mudou runs after the first load and after every load that changed the history.
  HistoricoDaMinhaLista(std::shared_ptr<library::ContentProgressProvider> provedor, core::Clock* clock,
                        std::function<void()> mudou);
  ~HistoricoDaMinhaLista();
  HistoricoDaMinhaLista(const HistoricoDaMinhaLista&) = delete;
  HistoricoDaMinhaLista& operator=(const HistoricoDaMinhaLista&) = delete;

  // Listens to the provider (each change restarts the 700 ms wait) and loads the history.
  void iniciar();
  core::Task<void> reloadHistory();
  core::Task<void> removeHistoryEntry(std::string contentId);
  // Asks confirmar; when it answers yes, removes the entries one after the other, then reloads.
  core::Task<void> clearHistory(std::function<core::Task<bool>()> confirmar);

  const std::vector<library::ContentProgressModel>& history() const { return historico_; }
  std::size_t recargas() const { return recargas_; }
  bool esperando() const { return espera_.isActive(); }

 private:
  void onProgressChanged();

  std::shared_ptr<library::ContentProgressProvider> provedor_;
  core::Clock* clock_;
  std::function<void()> mudou_;
  std::vector<library::ContentProgressModel> historico_;
  std::size_t recargas_ = 0;
  std::uint64_t ouvinte_ = 0;
  core::Timer espera_;
  core::LifetimeGuard vivo_;
};

}  // namespace narvo::browse
