/*
 * Converts a blocked item between its stored JSON and the struct. Reading throws on a wrong shape
 * before any item is returned, but falls back to the given time when the date can't be used.
 */
#include "app/settings/blocked_content.hpp"

#include <nlohmann/json.hpp>

#include "app/core/errors/date_time.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/log_record.hpp"
#include "app/core/errors/format_error.hpp"

namespace narvo::settings {

using namespace core;

namespace {

const std::string& requiredText(const nlohmann::json& json, const char* key) {
  // The answer refers into `json`, so it lives only as long as that object; fromJson copies it at
  // once.
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) throw FormatError(std::string("BlockedContent: \"") + key + "\" is not a text");
  return it->get_ref<const std::string&>();
}

}  // namespace

BlockedContent BlockedContent::fromJson(const nlohmann::json& json, WallTime now) {
  if (!json.is_object()) throw FormatError("BlockedContent: not an object");
  BlockedContent c;
  c.id = requiredText(json, "id");
  c.type = requiredText(json, "type");
  c.name = requiredText(json, "name");
  c.accountId = requiredText(json, "accountId");
  // A missing key and a null both leave imageUrl empty, so the null toJson writes reads back as no
  // image.
  if (auto it = json.find("imageUrl"); it != json.end() && !it->is_null()) {
    if (!it->is_string()) throw FormatError("BlockedContent: \"imageUrl\" is not a text");
    c.imageUrl = it->get<std::string>();
  }
  // Set first, so a date that does not parse leaves `now` standing.
  c.blockedAt = now;
  if (auto it = json.find("blockedAt"); it != json.end() && it->is_string())
    if (auto t = tryParseDateTime(it->get_ref<const std::string&>())) c.blockedAt = *t;
  return c;
}

nlohmann::json BlockedContent::toJson() const {
  return nlohmann::json{{"id", id},
                        {"type", type},
                        {"name", name},
                        {"imageUrl", imageUrl ? nlohmann::json(*imageUrl) : nlohmann::json(nullptr)},
                        {"blockedAt", localIsoTimestamp(blockedAt)},
                        {"accountId", accountId}};
}

}  // namespace narvo::settings
