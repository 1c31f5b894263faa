#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/task.hpp"

namespace narvo::catalogue {

// What the provider does for the decoder. Main loop only.
class CatalogueProviderHooks {
 public:
  virtual ~CatalogueProviderHooks() = default;
  virtual std::optional<std::string> activeAccountId() const = 0;
  // Flags the active account as one the server no longer serves, and saves it.
  virtual core::Task<void> markActiveAccountProblem(std::optional<std::string> status,
                                                    std::optional<std::string> expiration) = 0;
  // The category names the pages show; kind is "movies" or "series".
  virtual void setCategoryNames(std::string kind, std::vector<std::string> names) = 0;
};

}  // namespace narvo::catalogue
