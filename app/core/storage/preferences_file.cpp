#include "app/core/storage/preferences_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "app/core/platform/safe_file.hpp"
#include "app/core/storage/preferences_file_writer.hpp"

namespace narvo::core {
namespace {

using nlohmann::json;

// Thrown while decoding when the whole file must be refused rather than one member.
struct FileRefused {
  std::string reason;
};

// The member's value, or the reason it is malformed.
std::variant<PreferenceValue, std::string> decodeMember(const json& member) {
  if (!member.is_object()) return std::string("not an object");
  auto type = member.find("type");
  if (type == member.end() || !type->is_string()) return std::string("no type");
  auto value = member.find("value");
  const std::string& name = type->get_ref<const std::string&>();
  const bool known = name == "bool" || name == "int" || name == "double" || name == "string" ||
                     name == "stringList";
  // A type we do not know is most likely a newer build's file: keep it whole rather than
  // silently dropping what we cannot read.
  // A type name is one short word; anything longer is damage and is not quoted into the log.
  if (!known) {
    throw FileRefused{name.size() <= 16 ? "unknown type \"" + name + "\""
                                        : "unknown type of " + std::to_string(name.size()) + " characters"};
  }
  if (value == member.end()) return std::string("no value");

  if (name == "bool") {
    if (value->is_boolean()) return PreferenceValue(value->get<bool>());
  } else if (name == "int") {
    if (value->is_number_unsigned()) {
      const auto u = value->get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return PreferenceValue(static_cast<std::int64_t>(u));
      }
      return std::string("int out of range");
    }
    if (value->is_number_integer()) return PreferenceValue(value->get<std::int64_t>());
  } else if (name == "double") {
    // A double written by hand may lack its fraction; the parser then reads it as an integer.
    if (value->is_number()) {
      const double d = value->get<double>();
      if (std::isfinite(d)) return PreferenceValue(d);
      return std::string("double out of range");
    }
  } else if (name == "string") {
    if (value->is_string()) return PreferenceValue(value->get<std::string>());
  } else {
    if (value->is_array()) {
      StringList list;
      list.reserve(value->size());
      for (const auto& item : *value) {
        if (!item.is_string()) return std::string("list item is not a string");
        list.push_back(item.get<std::string>());
      }
      return PreferenceValue(std::move(list));
    }
  }
  return std::string("value does not match type \"" + name + "\"");
}

std::string utcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

// Renames the refused file out of the way so the next save cannot overwrite it.
void keepAside(const std::filesystem::path& file, PreferencesLoadResult& result) {
  const std::string base = file.string() + ".corrupt-" + utcStamp();
  for (int attempt = 1; attempt < 1000; ++attempt) {
    std::filesystem::path candidate = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    std::error_code ec;
    if (std::filesystem::symlink_status(candidate, ec).type() !=
        std::filesystem::file_type::not_found) {
      continue;
    }
    if (::rename(file.c_str(), candidate.c_str()) == 0) {
      result.status = PreferencesLoadStatus::keptAside;
      result.keptAsidePath = std::move(candidate);
      return;
    }
    result.detail += "; could not rename it: " + std::generic_category().message(errno);
    result.status = PreferencesLoadStatus::corrupt;
    return;
  }
  result.detail += "; no free name to keep it aside";
  result.status = PreferencesLoadStatus::corrupt;
}

PreferencesLoadResult refuse(const std::filesystem::path& file, std::string reason) {
  PreferencesLoadResult result;
  result.detail = std::move(reason);
  keepAside(file, result);
  return result;
}

}  // namespace

PreferencesLoadResult loadPreferencesFile(const std::filesystem::path& file) {
  int error = 0;
  std::optional<std::string> text = readWholeFile(file, error);
  if (!text) {
    if (error == ENOENT) return {};
    return refuse(file, "cannot read " + file.string() + ": " + std::generic_category().message(error));
  }

  // The parser's own message quotes what it read, which may be most of the file and its tokens:
  // only the size and where the damage begins are told.
  const std::string size = std::to_string(text->size()) + " bytes";
  json root;
  try {
    root = json::parse(*text);
  } catch (const json::parse_error& e) {
    return refuse(file, "not valid JSON (" + size + ", first error at byte " + std::to_string(e.byte) + ")");
  } catch (const json::exception&) {
    return refuse(file, "not valid JSON (" + size + ")");
  }
  if (!root.is_object()) return refuse(file, "not a JSON object");

  PreferencesLoadResult result;
  result.status = PreferencesLoadStatus::loaded;
  try {
    for (auto it = root.begin(); it != root.end(); ++it) {
      auto decoded = decodeMember(it.value());
      if (auto* value = std::get_if<PreferenceValue>(&decoded)) {
        result.entries.emplace(it.key(), std::move(*value));
      } else {
        if (!result.detail.empty()) result.detail += "; ";
        result.detail += "\"" + it.key() + "\": " + std::get<std::string>(decoded);
        result.skippedKeys.push_back(it.key());
      }
    }
  } catch (const FileRefused& refused) {
    return refuse(file, refused.reason);
  }
  if (!result.skippedKeys.empty()) {
    result.status = PreferencesLoadStatus::partial;
    result.detail = "skipped malformed members: " + result.detail;
  }
  return result;
}

void savePreferencesFile(const std::filesystem::path& file, const PreferenceEntries& entries) {
  PreferencesFileWriter writer(file);
  writer.writeTemp(entries);
  writer.commit();
}

}  // namespace narvo::core
