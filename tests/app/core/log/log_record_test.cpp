#include "app/core/log/log_record.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace narvo::core {
namespace {

using namespace std::chrono;
using engine::EncodableList;
using engine::EncodableMap;

// 2024-05-01T12:34:56.789012 UTC; the test runner pins TZ=UTC, so local time reads the same.
const system_clock::time_point kTime =
    time_point_cast<system_clock::duration>(sys_days{2024y / May / 1} + 12h + 34min + 56s +
                                            789012us);

std::vector<std::string> keysOf(const std::string& json) {
  std::vector<std::string> keys;
  auto parsed = nlohmann::ordered_json::parse(json);
  for (const auto& [key, value] : parsed.items()) keys.push_back(key);
  return keys;
}

TEST(LogLevelTest, NamesSignsAndTextForms) {
  struct Case {
    LogLevel level;
    const char* name;
    const char* sign;
  };
  const Case cases[] = {
      {LogLevel::trace, "trace", "🔍"}, {LogLevel::debug, "debug", "🐛"},
      {LogLevel::info, "info", "ℹ️"},   {LogLevel::warning, "warning", "⚠️"},
      {LogLevel::error, "error", "❌"}, {LogLevel::fatal, "fatal", "💥"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logLevelName(c.level), c.name);
    EXPECT_EQ(logLevelSign(c.level), c.sign);
    EXPECT_EQ(toString(c.level), std::string("LogLevel.") + c.name);
  }
}

TEST(LogRecordTest, BareRecordHasExactlyTheFiveKeys) {
  LogRecord record(kTime, LogLevel::info, "Lista carregada", "XtreamProvider.load");
  EXPECT_EQ(record.tag(), "Narvo");
  EXPECT_EQ(keysOf(record.toJson()),
            (std::vector<std::string>{"timestamp", "level", "tag", "message", "context"}));
  EXPECT_EQ(record.toJson(),
            R"({"timestamp":"2024-05-01T12:34:56.789012","level":"info","tag":"Narvo",)"
            R"("message":"Lista carregada","context":"XtreamProvider.load"})");
}

TEST(LogRecordTest, FullRecordKeepsKeyOrderAndTheExtraValue) {
  EncodableMap extra{{"count", 3}, {"ids", EncodableList{"a", 1.5, true}}, {"none", nullptr}};
  LogRecord record(kTime, LogLevel::fatal, "m", "C.op", extra, "Exception: boom", "#0 main");
  EXPECT_EQ(keysOf(record.toJson()),
            (std::vector<std::string>{"timestamp", "level", "tag", "message", "context", "extra",
                                      "error", "stackTrace"}));
  auto json = nlohmann::json::parse(record.toJson());
  EXPECT_EQ(json["level"], "fatal");
  EXPECT_EQ(json["extra"], nlohmann::json::parse(R"({"count":3,"ids":["a",1.5,true],"none":null})"));
  EXPECT_EQ(json["error"], "Exception: boom");
  EXPECT_EQ(json["stackTrace"], "#0 main");
}

TEST(LogRecordTest, JsonSurvivesInvalidUtf8) {
  LogRecord record(kTime, LogLevel::warning, "caf\xE9", "C.op");
  EXPECT_EQ(nlohmann::json::parse(record.toJson())["message"], "caf\uFFFD");
}

TEST(LogRecordTest, ConsoleLine) {
  LogRecord bare(kTime, LogLevel::error, "Falha ao salvar", "Store.save");
  EXPECT_EQ(bare.toConsoleLine(),
            "[2024-05-01T12:34:56.789012] ❌ ERROR [Narvo] (Store.save) Falha ao salvar");

  LogRecord full(kTime, LogLevel::error, "Falha ao salvar", "Store.save",
                 EncodableMap{{"a", 1}, {"b", "x"}}, "Exception: disco cheio", "#0 never shown");
  EXPECT_EQ(full.toConsoleLine(),
            "[2024-05-01T12:34:56.789012] ❌ ERROR [Narvo] (Store.save) Falha ao salvar"
            " | Extra: {a: 1, b: \"x\"} | Error: Exception: disco cheio");

  LogRecord warning(kTime, LogLevel::warning, "m", "c", std::nullopt, "e");
  EXPECT_EQ(warning.toConsoleLine(), "[2024-05-01T12:34:56.789012] ⚠️ WARNING [Narvo] (c) m | Error: e");
}

}  // namespace
}  // namespace narvo::core
