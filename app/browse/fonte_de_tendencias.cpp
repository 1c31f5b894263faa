/*
 * Builds the two callbacks that read the active account and fetch trending matches, picking the
 * movie or series search by kind and handing it a getter for the rows to match against.
 */
#include "app/browse/fonte_de_tendencias.hpp"

#include <utility>

#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/trending_service.hpp"

namespace narvo::browse {

using catalogue::TipoDeItem;

FonteDeTendencias FonteDeTendencias::de(std::shared_ptr<catalogue::XtreamProvider> provider,
                                         catalogue_data::TrendingService& service) {
  FonteDeTendencias f;
  f.contaAtiva = [provider]() -> std::optional<std::string> {
    return provider ? provider->activeAccountId() : std::nullopt;
  };
  // Kept as a raw pointer, so the service must outlive f and its copies.
  catalogue_data::TrendingService* s = &service;
  f.buscar = [provider, s](TipoDeItem kind, std::string conta,
                           std::size_t limite) -> core::Task<std::vector<catalogue_data::TrendingMatch>> {
    // The row getters hold the provider weakly and return null rows once it is gone.
    std::weak_ptr<catalogue::XtreamProvider> fraco = provider;
    if (kind == TipoDeItem::filme)
      return s->trendingMovies(std::move(conta), [fraco] {
        auto p = fraco.lock();
        return p ? p->movieItems() : catalogue::RowsPtr();
      }, limite);
    return s->trendingSeries(std::move(conta), [fraco] {
      auto p = fraco.lock();
      return p ? p->seriesItems() : catalogue::RowsPtr();
    }, limite);
  };
  return f;
}

}  // namespace narvo::browse
