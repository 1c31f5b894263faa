/*
 * Converts download items to and from JSON, answers questions about a single item, and loads and
 * saves each account's list in the preferences. Saving writes the whole list under a key made of a
 * prefix and the account id; loading parses it element by element, so one bad entry does not cost
 * the others. The element reader signals bad data by throwing, and the storage functions turn
 * exceptions that reach them into a Failure result. Stream addresses are masked on the way out, so
 * a reloaded item carries the masked form.
 */
#include "app/library/download_item.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/core/errors/date_time.hpp"
#include "app/core/log/log_record.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/library/download_storage.hpp"

namespace narvo::library {

namespace {

using Json = nlohmann::ordered_json;

// Indexed by the enum's integer value when writing and searched to get that value back when
// reading. The order must therefore follow DownloadStatus, and a new status also needs the loop
// bound in fromJson raised.
constexpr const char* kStatusNames[] = {"pending", "downloading", "completed", "failed", "cancelled", "paused"};

// Returns a reference into the JSON value, so it is valid only while that value lives. An empty
// string passes; a missing key or another type throws.
const std::string& requiredText(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) throw std::invalid_argument(std::string("missing text ") + key);
  return it->get_ref<const std::string&>();
}

// A missing key and an explicit null both mean no value, but a value of the wrong type throws and
// so rejects the whole item.
std::optional<std::string> optionalText(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::invalid_argument(std::string("not a text: ") + key);
  return it->get<std::string>();
}

std::optional<std::int64_t> optionalInteger(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  // Fractional notation is refused too: 5 is accepted, 5.0 is not.
  if (!it->is_number_integer()) throw std::invalid_argument(std::string("not an integer: ") + key);
  return it->get<std::int64_t>();
}

std::optional<int> optionalInt(const Json& json, const char* key) {
  auto value = optionalInteger(json, key);
  // The check must precede the cast, which would otherwise change the number silently: 3000000000
  // fits in 64 bits but not in an int, so it throws.
  if (value && (*value < INT32_MIN || *value > INT32_MAX)) throw std::invalid_argument(std::string("out of range: ") + key);
  return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// The ordered JSON type keeps keys in the order they are set here. The speed is not written, as it
// only describes a running transfer.
Json toJson(const DownloadItem& item) {
  Json json = Json::object();
  json["id"] = item.id;
  json["contentType"] = item.contentType;
  json["title"] = item.title;
  // Masking cannot be undone from the saved text. Code that needs the real address after a reload
  // has to obtain it elsewhere, and can detect the masked form with isMaskedStreamUrl.
  json["streamUrl"] = maskStreamUrl(item.streamUrl);
  json["fileExtension"] = item.fileExtension;
  json["createdAt"] = core::localIsoTimestamp(item.createdAt);
  // Leaves the key out when there is no value, instead of writing null; the optional readers
  // accept either form.
  auto put = [&json](const char* key, const auto& value) {
    if (value) json[key] = *value;
  };
  put("contaId", item.contaId);
  put("seriesTitle", item.seriesTitle);
  put("seriesId", item.seriesId);
  put("taskId", item.taskId);
  put("seasonNumber", item.seasonNumber);
  put("episodeNumber", item.episodeNumber);
  put("thumbnailUrl", item.thumbnailUrl);
  put("filePath", item.filePath);
  json["status"] = downloadStatusName(item.status);
  json["progress"] = item.progress;
  put("totalBytes", item.totalBytes);
  put("downloadedBytes", item.downloadedBytes);
  put("errorMessage", item.errorMessage);
  return json;
}

// Strict about identity, title, address, extension and creation date, whose absence throws;
// lenient about status and progress, which fall back to defaults when missing or of another type.
DownloadItem fromJson(const Json& json) {
  if (!json.is_object()) throw std::invalid_argument("not a map");
  DownloadItem item;
  item.id = requiredText(json, "id");
  item.contentType = requiredText(json, "contentType");
  item.title = requiredText(json, "title");
  item.streamUrl = requiredText(json, "streamUrl");
  item.fileExtension = requiredText(json, "fileExtension");
  auto created = core::tryParseDateTime(requiredText(json, "createdAt"));
  if (!created) throw std::invalid_argument("createdAt is no date-time");
  item.createdAt = *created;
  item.contaId = optionalText(json, "contaId");
  item.seriesTitle = optionalText(json, "seriesTitle");
  item.seriesId = optionalText(json, "seriesId");
  item.taskId = optionalText(json, "taskId");
  item.seasonNumber = optionalInt(json, "seasonNumber");
  item.episodeNumber = optionalInt(json, "episodeNumber");
  item.thumbnailUrl = optionalText(json, "thumbnailUrl");
  item.filePath = optionalText(json, "filePath");
  // Set first so that a missing or unrecognised status name leaves the item pending.
  item.status = DownloadStatus::pending;
  if (auto it = json.find("status"); it != json.end() && it->is_string()) {
    for (int i = 0; i < 6; ++i) {
      if (*it == kStatusNames[i]) item.status = static_cast<DownloadStatus>(i);
    }
  }
  if (auto it = json.find("progress"); it != json.end() && it->is_number()) item.progress = it->get<double>();
  item.totalBytes = optionalInteger(json, "totalBytes");
  item.downloadedBytes = optionalInteger(json, "downloadedBytes");
  item.errorMessage = optionalText(json, "errorMessage");
  return item;
}

// Pads to at least two digits and cuts nothing: 3 gives "03" and 120 gives "120". The buffer holds
// any 32-bit int with its sign.
std::string twoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace

const char* downloadStatusName(DownloadStatus status) { return kStatusNames[static_cast<int>(status)]; }

std::string toString(DownloadStatus status) { return std::string("DownloadStatus.") + downloadStatusName(status); }

std::string maskStreamUrl(const std::string& url) { return core::sanitizeForLog(url); }

bool isMaskedStreamUrl(const std::string& url) { return url.find("/***/***") != std::string::npos; }

std::string DownloadItem::toJsonText() const { return toJson(*this).dump(); }

// Parser errors are rethrown as std::invalid_argument, the type fromJson throws for bad fields, so
// callers handle one exception type for both.
DownloadItem DownloadItem::fromJsonText(const std::string& text) {
  try {
    return fromJson(Json::parse(text));
  } catch (const Json::exception& e) {
    throw std::invalid_argument(e.what());
  }
}

// Series "X", season 1 and episode 3 give "X - S01E03". If either number is missing, the series
// title stands alone.
std::string DownloadItem::displayName() const {
  if (contentType == "episode" && seriesTitle) {
    if (seasonNumber && episodeNumber) {
      return *seriesTitle + " - S" + twoDigits(*seasonNumber) + "E" + twoDigits(*episodeNumber);
    }
    return *seriesTitle;
  }
  return title;
}

// Asks the disk on each call, so the answer follows files removed outside the program. A directory
// at that path counts as no file.
bool DownloadItem::fileExists() const {
  struct stat st {};
  return filePath && !filePath->empty() && ::stat(filePath->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// When both items have a series id, the ids decide alone, even if the titles are equal. Titles are
// compared only when at least one id is missing.
bool DownloadItem::sameSeries(const DownloadItem& other) const {
  if (seriesId && other.seriesId) return *seriesId == *other.seriesId;
  if (seriesTitle) return other.seriesTitle && *seriesTitle == *other.seriesTitle;
  return false;
}

DownloadNameParts DownloadItem::nameParts() const {
  // Filled by position, so the order must match the fields of DownloadNameParts; swapping two
  // neighbouring strings would still compile.
  return DownloadNameParts{contentType, title, seriesTitle, seasonNumber, episodeNumber, fileExtension};
}

std::string DownloadItem::streamId() const {
  // The 6 is the length of "movie_": "movie_123" becomes "123". Ids of other content types are
  // returned whole.
  if (contentType == "movie" && id.starts_with("movie_")) return id.substr(6);
  return id;
}

core::Result<std::vector<DownloadItem>> DownloadStorage::loadItems(core::AppPreferences& preferences,
                                                                   const std::string& accountId) {
  // Without an account there is no key to read, so the answer is an empty list and not a failure.
  if (accountId.empty()) return core::Success(std::vector<DownloadItem>{});
  try {
    const std::string key = kDownloadsKeyPrefix + accountId;
    std::optional<std::string> text = preferences.getString(key);
    if (!text) {
      if (auto legacy = preferences.getString(kLegacyDownloadsKey)) {
        // The copy is written before the old key is removed, so an exception in the write leaves
        // the old list in place. The first account to load without a list of its own takes it
        // over.
        preferences.setString(key, *legacy);
        preferences.remove(kLegacyDownloadsKey);
        text = std::move(legacy);
      }
    }
    if (!text) return core::Success(std::vector<DownloadItem>{});
    std::vector<DownloadItem> items;
    std::size_t skipped = 0;
    // With exceptions switched off, malformed text gives a discarded value, which is no array and
    // so takes the else branch below.
    Json list = Json::parse(*text, nullptr, false);
    if (list.is_array()) {
      for (const Json& element : list) {
        try {
          DownloadItem item = fromJson(element);
          // An entry tagged for another account is passed over without counting as unreadable; an
          // untagged one is adopted by the line below.
          if (item.contaId && *item.contaId != accountId) continue;
          item.contaId = accountId;
          items.push_back(std::move(item));
        } catch (const std::exception& e) {
          ++skipped;
          core::Logger::warning(std::string("Skipped a saved download that cannot be read: ") + e.what(),
                                "DownloadStorage.loadItems");
        }
      }
    } else {
      skipped = 1;
      core::Logger::warning("The saved download list is no JSON array", "DownloadStorage.loadItems");
    }
    // The next save drops what could not be read: the original text stays aside, once.
    if (skipped > 0 && !preferences.containsKey(key + ".corrupt")) preferences.setString(key + ".corrupt", *text);
    return core::Success(std::move(items));
  } catch (...) {
    return core::Failure(core::ApiError::fromException(std::current_exception()));
  }
}

core::Result<void> DownloadStorage::saveItems(core::AppPreferences& preferences, const std::string& accountId,
                                              const std::vector<DownloadItem>& items) {
  if (accountId.empty()) return core::Success();
  try {
    Json list = Json::array();
    for (const auto& item : items) list.push_back(toJson(item));
    // The list is serialised before the preference is set, so if dump throws, for example on
    // invalid UTF-8, the previously saved text stays untouched.
    preferences.setString(kDownloadsKeyPrefix + accountId, list.dump());
    return core::Success();
  } catch (...) {
    return core::Failure(core::ApiError::fromException(std::current_exception()));
  }
}

}  // namespace narvo::library
