#pragma once
// Where the trending titles come from. Main thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/content_item.hpp"
#include "app/catalogue_data/trending.hpp"
#include "app/core/async/task.hpp"

namespace narvo::catalogue {
class XtreamProvider;
}
namespace narvo::catalogue_data {
class TrendingService;
}

namespace narvo::browse {

// Where the matches come from: the active account and the trending service's matches of a kind.
struct FonteDeTendencias {
  std::function<std::optional<std::string>()> contaAtiva;
  std::function<core::Task<std::vector<catalogue_data::TrendingMatch>>(catalogue::TipoDeItem kind, std::string conta,
                                                                std::size_t limite)>
      buscar;
  // XtreamProvider's active account and rows of the kind, through TrendingService.
  static FonteDeTendencias de(std::shared_ptr<catalogue::XtreamProvider> provider, catalogue_data::TrendingService& service);
};

}  // namespace narvo::browse
