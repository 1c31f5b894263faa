/*
 * Renders a log record as text, either a compact JSON object or a single console line. Both forms
 * take their time from localIsoTimestamp and leave out optional parts that hold no value. The JSON
 * keys keep their insertion order because the object is an ordered_json, so the order of the
 * assignments is the order of the output.
 */
#include "app/core/log/log_record.hpp"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <ctime>

#include "app/core/errors/json_value.hpp"

namespace narvo::core {

using nlohmann::ordered_json;

const std::string& LogRecord::tag() const noexcept {
  static const std::string kTag = "Narvo";
  return kTag;
}

std::string localIsoTimestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  auto seconds = time_point_cast<std::chrono::seconds>(time);
  // The cast truncates towards zero, so a time before 1970 is rounded up. For -0.25 s it gives 0;
  // stepping back to -1 s leaves 750000 microseconds instead of a negative fraction.
  if (seconds > time) seconds -= std::chrono::seconds(1);
  auto micros = duration_cast<microseconds>(time - seconds).count();
  std::time_t t = system_clock::to_time_t(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec, static_cast<long long>(micros));
  return buffer;
}

std::string LogRecord::toJson() const {
  ordered_json json = ordered_json::object();
  json["timestamp"] = localIsoTimestamp(timestamp_);
  json["level"] = std::string(logLevelName(level_));
  json["tag"] = tag();
  json["message"] = message_;
  json["context"] = context_;
  // Map members come out sorted either way: EncodableMap is a std::map.
  if (extra_) json["extra"] = ordered_json(core::toJson(*extra_));
  if (error_) json["error"] = *error_;
  if (stackTrace_) json["stackTrace"] = *stackTrace_;
  // With the default error handler, dump would throw on text that is not valid UTF-8.
  return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string LogRecord::toConsoleLine() const {
  std::string levelName(logLevelName(level_));
  for (char& c : levelName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string line = "[" + localIsoTimestamp(timestamp_) + "] " + std::string(logLevelSign(level_)) +
                     " " + levelName + " [" + tag() + "] (" + context_ + ") " + message_;
  if (extra_) line += " | Extra: " + engine::toDebugString(*extra_);
  if (error_) line += " | Error: " + *error_;
  return line;
}

}  // namespace narvo::core
