#pragma once
// An item the parental control blocks, as the preferences store it. Any thread.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/core/async/clock.hpp"

namespace narvo::settings {

// One blocked catalogue item of one server account.
struct BlockedContent {
  std::string id;  // the key the gate compares: a channel's id, or "movie_"/"series_" plus the id
  std::string type;
  std::string name;
  std::optional<std::string> imageUrl;
  core::WallTime blockedAt;
  std::string accountId;

  // "id", "type", "name" and "accountId" must be texts (core::FormatError otherwise);
  // "imageUrl" text or null; a missing or unreadable "blockedAt" gives `now`.
  static BlockedContent fromJson(const nlohmann::json& json, core::WallTime now);
  // Every key written; "imageUrl" null when absent; "blockedAt" as local ISO 8601.
  nlohmann::json toJson() const;
};

}  // namespace narvo::settings
