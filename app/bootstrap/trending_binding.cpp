/*
 * Points the catalogue's two trending hooks at the service, leaving hooks already set untouched.
 * They hold a plain pointer, so the service must outlive them.
 */
#include "app/bootstrap/trending_binding.hpp"

namespace narvo::bootstrap {

void bindTrending(catalogue::XtreamProviderHooks& hooks, catalogue_data::TrendingService& trending) {
  catalogue_data::TrendingService* service = &trending;
  if (!hooks.resetTrending) hooks.resetTrending = [service] { service->resetAll(); };
  if (!hooks.feedTrendingIndex) {
    hooks.feedTrendingIndex = [service](catalogue::RowsPtr rows, std::string kind, std::string accountId) {
      service->feedIndex(std::move(rows), std::move(kind), std::move(accountId));
    };
  }
}

}  // namespace narvo::bootstrap
