/*
 * Turns a progress record into JSON text and back, and decides from its position and duration
 * whether it counts as meaningful or watched. Writing emits one spelling of each key; reading
 * looks values up through field(), which accepts others too, and a value of the wrong type raises
 * UnreadableProgress. Missing values get defaults, so the text {} reads as a movie at position 0.
 * The two rules check the duration before they call seenFraction, which divides by it.
 */
#include "app/library/content_progress_model.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "app/core/errors/date_time.hpp"
#include "app/core/log/log_record.hpp"

namespace narvo::library {

namespace {

using Json = nlohmann::json;

constexpr std::int64_t kMeaningfulSeconds = 15;
constexpr double kMeaningfulFraction = 0.02;
constexpr std::int64_t kWatchedSecondsLeft = 120;
constexpr double kWatchedFraction = 0.92;


// The value under the camelCase key, else under the snake_case one; null counts as missing.
const Json* field(const Json& object, const char* camel, const char* snake, const char* older = nullptr) {
  // The first key with a value wins, so a null contentId beside a set content_id gives the latter.
  // The result points into object and must not outlive it.
  for (const char* key : {camel, snake, older}) {
    if (!key) continue;
    auto it = object.find(key);
    if (it != object.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

// A number or a boolean is an error here and is not converted to text.
std::optional<std::string> textField(const Json& object, const char* camel, const char* snake) {
  const Json* value = field(object, camel, snake);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw UnreadableProgress(std::string(camel) + " is not text");
  return value->get<std::string>();
}

std::optional<std::int64_t> integerField(const Json& object, const char* camel, const char* snake) {
  const Json* value = field(object, camel, snake);
  if (!value) return std::nullopt;
  // Tested first because is_number_integer is also true for unsigned values, and one above
  // 9,223,372,036,854,775,807 would turn negative when read as signed.
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw UnreadableProgress(std::string(camel) + " is out of range");
    return static_cast<std::int64_t>(n);
  }
  // The parser holds 12.0 as floating point just as it does 12.5, so both are refused.
  if (!value->is_number_integer()) throw UnreadableProgress(std::string(camel) + " is not an integer");
  return value->get<std::int64_t>();
}

}  // namespace

const char* contentTypeName(ContentType type) {
  switch (type) {
    case ContentType::movie: return "movie";
    case ContentType::episode: return "episode";
    case ContentType::channel: return "channel";
  }
  // Reached only by a value outside the enumeration, such as one made by a cast.
  return "movie";
}

std::string toString(ContentType type) { return std::string("ContentType.") + contentTypeName(type); }

// The comparison is case-sensitive, so "Channel" gives movie.
ContentType parseContentType(std::string_view text) {
  if (text == "series" || text == "episode") return ContentType::episode;
  if (text == "channel") return ContentType::channel;
  return ContentType::movie;
}

std::string normalizeContentId(std::string_view id) {
  // Another round follows whenever one stripped something. For movie_episode_42 the first round
  // takes movie_, the second takes episode_ and the third finds nothing and ends the loop. An id
  // made only of prefixes ends up empty.
  bool stripped = true;
  while (stripped) {
    stripped = false;
    for (std::string_view prefix : {"episode_", "movie_", "series_"}) {
      if (id.starts_with(prefix)) {
        id.remove_prefix(prefix.size());
        stripped = true;
      }
    }
  }
  return std::string(id);
}

std::string ContentProgressModel::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["contentId"] = contentId;
  json["contentType"] = contentTypeName(contentType);
  json["positionSeconds"] = positionSeconds;
  json["durationSeconds"] = durationSeconds;
  json["lastUpdated"] = core::localIsoTimestamp(lastUpdated);
  json["userId"] = userId;
  if (contentTitle) json["contentTitle"] = *contentTitle;
  if (contentThumbnail) json["contentThumbnail"] = *contentThumbnail;
  if (seriesId) json["seriesId"] = *seriesId;
  if (seriesTitle) json["seriesTitle"] = *seriesTitle;
  if (seasonNumber) json["seasonNumber"] = *seasonNumber;
  if (episodeNumber) json["episodeNumber"] = *episodeNumber;
  // Keys in the order written above; an invalid UTF-8 title is replaced, not thrown.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

ContentProgressModel ContentProgressModel::fromJson(std::string_view text, ProgressTime now) {
  // The false argument makes a syntax error come back as a discarded value, so it leaves as
  // UnreadableProgress like the other failures.
  Json json = Json::parse(text.begin(), text.end(), nullptr, false);
  if (json.is_discarded()) throw UnreadableProgress("not JSON");
  if (!json.is_object()) throw UnreadableProgress("not an object");
  ContentProgressModel record;
  record.contentId = normalizeContentId(textField(json, "contentId", "content_id").value_or(""));
  record.contentType = parseContentType(textField(json, "contentType", "content_type").value_or("movie"));
  record.positionSeconds = integerField(json, "positionSeconds", "position_seconds").value_or(0);
  record.durationSeconds = integerField(json, "durationSeconds", "duration_seconds").value_or(0);
  if (const Json* updated = field(json, "lastUpdated", "updated_at", "last_updated")) {
    // An unreadable date is an error, unlike a missing one: filling in the present time would make
    // a broken record the newest.
    if (!updated->is_string()) throw UnreadableProgress("lastUpdated is not text");
    auto parsed = core::tryParseDateTime(updated->get_ref<const std::string&>());
    if (!parsed) throw UnreadableProgress("lastUpdated is not a date-time");
    record.lastUpdated = *parsed;
  } else {
    record.lastUpdated = now;
  }
  // An empty owner matches no account, since the cache turns away empty account ids before it
  // compares.
  record.userId = textField(json, "userId", "user_id").value_or("");
  record.contentTitle = textField(json, "contentTitle", "content_title");
  record.contentThumbnail = textField(json, "contentThumbnail", "content_thumbnail");
  record.seriesId = textField(json, "seriesId", "series_id");
  record.seriesTitle = textField(json, "seriesTitle", "series_title");
  record.seasonNumber = integerField(json, "seasonNumber", "season_number");
  record.episodeNumber = integerField(json, "episodeNumber", "episode_number");
  return record;
}

bool ContentProgressModel::hasMeaningfulProgress() const {
  if (contentType == ContentType::channel) return true;
  if (positionSeconds >= kMeaningfulSeconds) return true;
  // Lets short titles count before 15 s: 7 of 300 s is 0.023 and counts, 5 of 300 s is 0.017 and
  // does not. From 750 s upward the 15 s rule is met first.
  return durationSeconds >= 1 && seenFraction(positionSeconds, durationSeconds) > kMeaningfulFraction;
}

bool ContentProgressModel::isWatched() const {
  if (durationSeconds <= 0 || positionSeconds < 0) return false;
  // The seconds decide for short titles and the share for long ones; they meet at 1500 s, where 8
  // % is 120 s. At 600 s, position 481 leaves 119 s and counts; at 6000 s, position 5520 is 0.92
  // and counts with 480 s left.
  return durationSeconds - positionSeconds < kWatchedSecondsLeft ||
         seenFraction(positionSeconds, durationSeconds) >= kWatchedFraction;
}

double seenFraction(std::int64_t position, std::int64_t duration) {
  // Both values are converted first, as integer division would give 0 for a position below the
  // duration.
  return static_cast<double>(position) / static_cast<double>(duration);
}

}  // namespace narvo::library
