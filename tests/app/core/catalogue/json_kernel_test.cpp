// The JSON decoders built once per x86-64 level: the one this CPU gets, and every level this CPU
// runs decoding exactly as the generic build does.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/catalogue/json_kernel.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/platform/padded_bytes.hpp"

namespace narvo::core {
namespace {

using json_kernel::Kernel;

const Kernel& genericKernel() { return *json_kernel::built().back(); }

// simdjson's own choice is the best the CPU has (WindowedRowsTest checks that); the decoders'
// On-Demand code follows it.
TEST(JsonKernelTest, TheDecodersRunOnTheBestLevelTheCpuHas) {
  // The name is the level the kernel's On-Demand code was compiled for, not the library's.
  EXPECT_EQ(json_kernel::active().name, simdjson::get_active_implementation()->name())
      << "the structural pass and the On-Demand code on the same level";
#if defined(__x86_64__)
  std::vector<std::string_view> names;
  for (const Kernel* k : json_kernel::built()) names.push_back(k->name);
  const std::vector<std::string_view> levels{"icelake", "haswell", "westmere",
                                              SIMDJSON_STRINGIFY(SIMDJSON_BUILTIN_IMPLEMENTATION)};
  EXPECT_EQ(names, levels) << "the last is the generic build";
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512vbmi2")) EXPECT_EQ(json_kernel::active().name, "icelake");
  else if (__builtin_cpu_supports("avx2")) EXPECT_EQ(json_kernel::active().name, "haswell");
  else if (__builtin_cpu_supports("sse4.2")) EXPECT_EQ(json_kernel::active().name, "westmere");
#endif
}

// Strings long enough to cross several SIMD blocks, with escapes and multi-byte UTF-8 at every
// offset within one.
std::string blockCrossingList() {
  std::string out = "[";
  for (int offset = 0; offset < 70; ++offset) {
    if (offset) out += ',';
    std::string text(static_cast<std::size_t>(offset), 'a');
    const char* specials[] = {"\\\"", "\\\\", "\\n", "\\u00e9", "\\ud83c\\udfac", "\\ud800", "é", "ᴴᴰ", "\\/"};
    text += specials[offset % 9];
    text += std::string(static_cast<std::size_t>(130 - offset), 'b');
    text += specials[(offset + 4) % 9];
    out += "{\"name\":\"" + text + "\",\"k\\u0065y" + std::to_string(offset % 3) + "\":" + std::to_string(offset) +
           ",\"nested\":{\"s\":\"" + text + "\", \"l\":[1, -2.5e3, true, null, \"x\"]}}";
  }
  return out + "]";
}

// What a kernel makes of a text: a value, or the message it refused the text with.
struct Outcome {
  std::optional<engine::EncodableValue> value;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << (o.value ? engine::toDebugString(*o.value) : "error " + o.error);
}

template <class Decode>
Outcome outcomeOf(Decode decode) {
  try {
    return {decode(), {}};
  } catch (const FormatError& error) {
    return {std::nullopt, error.what()};
  }
}

Outcome rowsOutcome(const Kernel& k, const std::string& text) {
  PaddedBytes bytes(text);
  return outcomeOf([&] { return engine::EncodableValue(k.rows(bytes.data(), bytes.size(), bytes.capacity(), nullptr).toEncodable()); });
}

Outcome valueOutcome(const Kernel& k, const std::string& text) {
  PaddedBytes bytes("[" + text + "]");
  return outcomeOf([&] { return k.valueInArray(bytes.data(), bytes.size(), bytes.capacity()); });
}

TEST(JsonKernelTest, EveryLevelThisCpuRunsDecodesAsTheGenericBuild) {
  const std::vector<std::string> lists = {
      blockCrossingList(),
      R"([{"a":1,"b":-0,"c":9223372036854775807,"d":9223372036854775808,"e":-9223372036854775809,"f":1.5e300}])",
      R"([{"big":18446744073709551616},{"x":0.1,"y":1E2,"z":-1e-2}])",
      R"( [ { "spaced" : "out" , "n" : null } , { } ] )",
      R"([{"dup":1,"dup":2,"":"empty key"}])",
      R"([{"a":1},])",               // a trailing comma
      "[{\"a\":\"\xC3\x28\"}]",      // a bad UTF-8 byte
      "[{\"a\":\"tab\there\"}]",     // a control character in a string
      R"([{"a":"\x"}])",             // a bad escape
      R"([{"a":"\u12G4"}])",
      R"([{"a":01}])",               // a leading zero
      R"([{"a":1e400}])",            // past a double
      R"([{"a":1},2])",              // an item that is no object
      R"([{"a":[1,2}])",
      R"([{"a":"unclosed}])",
      R"([{"a":1}] x)",
      R"({"a":1})",
  };
  const std::vector<std::string> values = {R"({"k":[1,{"n":"\ud83d\ude00"}],"e":{}})", "12", "\"\\ud800x\"", "[1,]",
                                           "-", "tru", "{\"a\" 1}"};
  for (const Kernel* k : json_kernel::built()) {
    if (!json_kernel::runsHere(*k) || k == &genericKernel()) continue;
    for (const std::string& list : lists)
      EXPECT_EQ(rowsOutcome(*k, list), rowsOutcome(genericKernel(), list)) << k->name << ": " << list.substr(0, 80);
    for (const std::string& value : values)
      EXPECT_EQ(valueOutcome(*k, value), valueOutcome(genericKernel(), value)) << k->name << ": " << value;
  }
  EXPECT_FALSE(rowsOutcome(genericKernel(), lists[5]).value) << "the table holds refusals too";
  EXPECT_TRUE(rowsOutcome(genericKernel(), lists[0]).value);
}

}  // namespace
}  // namespace narvo::core
