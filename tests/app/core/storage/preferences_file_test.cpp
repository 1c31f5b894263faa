/*
 * Tests the preferences file format and its crash behaviour directly, without the asynchronous
 * store on top. Most tests save or plant a file in a fresh folder, load it, and then compare the
 * status, the entries and the folder listing, since stray temporary or set-aside files count as
 * failures too. A save is a temporary file written in full and then renamed over the real one, so
 * interruption, failed renames and parallel saves are each provoked to show that a reader meets
 * either the old content or the new.
 */
#include "app/core/storage/preferences_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "app/core/storage/preferences_file_writer.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::core {

// Declared before the tests so that GoogleTest prints a status by name in failures. It must sit in
// the enum's own namespace, outside the unnamed one, to be found by argument-dependent lookup.
void PrintTo(PreferencesLoadStatus status, std::ostream* out);

namespace {

namespace fs = std::filesystem;
using narvo::test::readFile;
using narvo::test::TempDir;
using narvo::test::writeFile;

// There is no default case, so a compiler can warn when a new status is left out; the final return
// covers values outside the enum.
const char* statusName(PreferencesLoadStatus status) {
  switch (status) {
    case PreferencesLoadStatus::loaded: return "loaded";
    case PreferencesLoadStatus::missing: return "missing";
    case PreferencesLoadStatus::partial: return "partial";
    case PreferencesLoadStatus::keptAside: return "keptAside";
    case PreferencesLoadStatus::corrupt: return "corrupt";
  }
  return "?";
}

// A failed stat gives 0, which cannot equal the 0600 the tests expect. The mask drops the file
// type bits and keeps the permission bits along with setuid, setgid and sticky.
unsigned modeOf(const fs::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Every file in the folder, by name.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory iteration has no defined order, so sorting makes the result comparable with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// Picks values that a careless format would alter: 3 beside 3.0, the limits of both number types,
// fractions with no exact decimal form, negative zero, control characters, and an empty list
// beside a list holding an empty string.
PreferenceEntries everyKind() {
  // Kept as an array because a plain C string would end at the NUL. sizeof gives 4 with the
  // terminator, so the string built from it has 3 characters.
  const char nul[] = "a\0b";
  return {
      {"desktop.janela.largura", std::int64_t{1280}},
      {"playback.auto_play_next", true},
      {"flag.off", false},
      {"int.max", std::numeric_limits<std::int64_t>::max()},
      {"int.min", std::numeric_limits<std::int64_t>::min()},
      {"int.three", std::int64_t{3}},
      {"double.three", 3.0},
      {"double.tenth", 0.1},
      {"double.third", 1.0 / 3.0},
      {"double.tiny", std::numeric_limits<double>::denorm_min()},
      {"double.huge", std::numeric_limits<double>::max()},
      {"double.negzero", -0.0},
      {"string.empty", std::string()},
      {"string.escapes", std::string("\"quoted\" \\ back\nslash\ttab\x01")},
      {"string.nul", std::string(nul, sizeof nul - 1)},
      {"favoritos_ação_🎬", std::string("Canção — 日本語 🎬")},
      {"list.empty", StringList{}},
      {"list.one", StringList{"only"}},
      {"list.many", StringList{"", "ü", "🎬", "a,b"}},
  };
}

TEST(PreferencesFile, RoundTripKeepsEveryTypeAndValueExactly) {
  TempDir dir;
  const fs::path file = dir.path() / "app" / kPreferencesFileName;  // folder created on save
  const PreferenceEntries entries = everyKind();

  savePreferencesFile(file, entries);
  const PreferencesLoadResult loaded = loadPreferencesFile(file);

  EXPECT_EQ(loaded.status, PreferencesLoadStatus::loaded);
  EXPECT_TRUE(loaded.skippedKeys.empty());
  EXPECT_TRUE(loaded.detail.empty());
  EXPECT_EQ(loaded.entries, entries);  // variant equality: type and value
  // -0.0 compares equal to 0.0, so the equality check above would not notice a lost sign.
  EXPECT_TRUE(std::signbit(std::get<double>(loaded.entries.at("double.negzero"))));
  EXPECT_EQ(modeOf(file), 0600u);
  // The real file being alone in the folder shows that the temporary one was renamed, not copied
  // and left behind.
  EXPECT_EQ(listing(file.parent_path()), std::vector<std::string>{kPreferencesFileName});

  // The documented shape, readable by any JSON tool.
  const auto json = nlohmann::json::parse(readFile(file));
  EXPECT_EQ(json["int.three"], nlohmann::json({{"type", "int"}, {"value", 3}}));
  EXPECT_EQ(json["double.three"]["type"], "double");
  EXPECT_EQ(json["list.one"], nlohmann::json({{"type", "stringList"}, {"value", {"only"}}}));
}

TEST(PreferencesFile, MissingFileLoadsEmptyAndCreatesNothing) {
  TempDir dir;
  const PreferencesLoadResult loaded = loadPreferencesFile(dir.path() / kPreferencesFileName);
  EXPECT_EQ(loaded.status, PreferencesLoadStatus::missing);
  EXPECT_TRUE(loaded.entries.empty());
  EXPECT_TRUE(listing(dir.path()).empty());
}

TEST(PreferencesFile, CorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
  struct Case {
    const char* name;
    std::string content;
  };
  // One member with an unknown type name condemns the whole file, even though "a" beside it is
  // good. That differs from a known type with a bad value, which costs just that member. In the
  // last case 0xC3 announces a two-byte character, but a quote follows.
  const Case cases[] = {
      {"empty file", ""},
      {"truncated", R"({"a": {"type": "int", "value": 1}, "b": {"ty)"},
      {"not json", "volume=3\n"},
      {"array", "[1, 2]"},
      {"number", "42"},
      {"unknown type", R"({"a": {"type": "int", "value": 1}, "b": {"type": "float", "value": 1}})"},
      {"bad utf-8", "{\"a\": {\"type\": \"string\", \"value\": \"\xC3\"}}"},
  };
  // The name carries a date and time ending in Z, plus an optional number for when that name is
  // already taken.
  const std::regex asideName(R"(preferences\.json\.corrupt-\d{8}T\d{6}Z(-\d+)?)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.path() / kPreferencesFileName;
    writeFile(file, c.content);

    const PreferencesLoadResult loaded = loadPreferencesFile(file);

    EXPECT_EQ(loaded.status, PreferencesLoadStatus::keptAside);
    EXPECT_TRUE(loaded.entries.empty());
    EXPECT_FALSE(loaded.detail.empty());
    ASSERT_TRUE(loaded.keptAsidePath);
    EXPECT_TRUE(std::regex_match(loaded.keptAsidePath->filename().string(), asideName))
        << *loaded.keptAsidePath;
    EXPECT_EQ(loaded.keptAsidePath->parent_path(), dir.path());
    EXPECT_FALSE(fs::exists(file));
    // The bytes must survive unchanged, so that a user's settings can still be recovered by hand.
    EXPECT_EQ(readFile(*loaded.keptAsidePath), c.content);
  }
}

TEST(PreferencesFile, UnreadableFileIsKeptAsideToo) {
  TempDir dir;
  const fs::path file = dir.path() / kPreferencesFileName;
  // Opening a directory as a file gives no readable content, which forces a read failure without
  // depending on permissions, which root would bypass. The inner folder lets the test recognise it
  // after the move.
  fs::create_directories(file / "inside");  // a folder where the file should be

  const PreferencesLoadResult loaded = loadPreferencesFile(file);

  EXPECT_EQ(loaded.status, PreferencesLoadStatus::keptAside);
  ASSERT_TRUE(loaded.keptAsidePath);
  EXPECT_TRUE(fs::is_directory(*loaded.keptAsidePath / "inside"));
  // Setting the folder aside has freed the path, so a normal save works again.
  savePreferencesFile(file, {{"k", true}});
  EXPECT_EQ(loadPreferencesFile(file).entries, (PreferenceEntries{{"k", true}}));
}

TEST(PreferencesFile, RepeatedCorruptionNeverOverwritesAnEarlierCopy) {
  TempDir dir;
  const fs::path file = dir.path() / kPreferencesFileName;
  // A set merges equal paths, so a size of 3 proves that the three copies got different names.
  std::set<fs::path> aside;
  for (int i = 0; i < 3; ++i) {  // same second, so the names must differ by suffix
    writeFile(file, "garbage " + std::to_string(i));
    const auto loaded = loadPreferencesFile(file);
    ASSERT_TRUE(loaded.keptAsidePath);
    aside.insert(*loaded.keptAsidePath);
  }
  ASSERT_EQ(aside.size(), 3u);
  std::set<std::string> contents;
  for (const auto& path : aside) contents.insert(readFile(path));
  EXPECT_EQ(contents, (std::set<std::string>{"garbage 0", "garbage 1", "garbage 2"}));
}

TEST(PreferencesFile, MalformedMembersAreSkippedAndTheRestKept) {
  TempDir dir;
  const fs::path file = dir.path() / kPreferencesFileName;
  // Each bad member breaks one rule. 9223372036854775808 is one more than the largest 64-bit
  // signed integer, 1.5 would lose its fraction as an int, and one number spoils a whole string
  // list. Two lenient cases are kept: a double written without a decimal point, and a member with
  // an extra field.
  writeFile(file, R"({
    "good.int": {"type": "int", "value": -7},
    "not.object": 5,
    "no.type": {"value": 1},
    "type.not.text": {"type": 1, "value": 1},
    "no.value": {"type": "bool"},
    "int.fraction": {"type": "int", "value": 1.5},
    "int.too.big": {"type": "int", "value": 9223372036854775808},
    "int.as.text": {"type": "int", "value": "3"},
    "good.double.written.as.integer": {"type": "double", "value": 3},
    "bool.as.number": {"type": "bool", "value": 1},
    "list.mixed": {"type": "stringList", "value": ["a", 1]},
    "string.null": {"type": "string", "value": null},
    "good.list": {"type": "stringList", "value": ["x"], "extra": "ignored"}
  })");

  const PreferencesLoadResult loaded = loadPreferencesFile(file);

  EXPECT_EQ(loaded.status, PreferencesLoadStatus::partial);
  const PreferenceEntries expected = {
      {"good.int", std::int64_t{-7}},
      {"good.double.written.as.integer", 3.0},
      {"good.list", StringList{"x"}},
  };
  EXPECT_EQ(loaded.entries, expected);
  // Compared as a set, so the order in which skipped keys are reported stays free.
  std::set<std::string> skipped(loaded.skippedKeys.begin(), loaded.skippedKeys.end());
  EXPECT_EQ(skipped, (std::set<std::string>{"not.object", "no.type", "type.not.text", "no.value",
                                            "int.fraction", "int.too.big", "int.as.text",
                                            "bool.as.number", "list.mixed",
                                            "string.null"}));
  EXPECT_NE(loaded.detail.find("int.too.big"), std::string::npos);
  // Not corrupt as a whole: the file stays where it is.
  EXPECT_FALSE(loaded.keptAsidePath);
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{kPreferencesFileName});
}

TEST(PreferencesFile, StaleTempFromACrashIsIgnoredThenReplaced) {
  TempDir dir;
  const fs::path file = dir.path() / kPreferencesFileName;
  const fs::path temp = dir.path() / "preferences.json.tmp";
  savePreferencesFile(file, {{"old", std::int64_t{1}}});
  // The content is cut off mid-string, so loading would go wrong if it ever looked at the
  // temporary file.
  writeFile(temp, "{\"torn\": {\"type\": \"in");
  ::chmod(temp.c_str(), 0644);

  EXPECT_EQ(loadPreferencesFile(file).entries, (PreferenceEntries{{"old", std::int64_t{1}}}));
  EXPECT_TRUE(fs::exists(temp));  // loading leaves it to the next save

  // The stale file was given mode 0644, so the next save must also end with 0600 and not inherit
  // the older mode.
  const mode_t oldMask = ::umask(0);  // a permissive umask must not widen the mode
  savePreferencesFile(file, {{"new", std::int64_t{2}}});
  ::umask(oldMask);

  // The temporary file is gone because the save reused its name and then renamed it.
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{kPreferencesFileName});
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(loadPreferencesFile(file).entries, (PreferenceEntries{{"new", std::int64_t{2}}}));
}

TEST(PreferencesFile, InterruptedBeforeRenameLeavesTheOldFileIntact) {
  TempDir dir;
  const fs::path file = dir.path() / kPreferencesFileName;
  savePreferencesFile(file, {{"version", std::int64_t{1}}});
  const std::string before = readFile(file);

  {
    // Writing without committing reproduces a process that stops between the two steps. The writer
    // is destroyed at the end of this block, and the temporary file is still there afterwards, as
    // the mode check below needs.
    PreferencesFileWriter writer(file);
    writer.writeTemp({{"version", std::int64_t{2}}, {"added", true}});
    // The process dies here: no commit.
  }

  EXPECT_EQ(readFile(file), before);
  const auto loaded = loadPreferencesFile(file);
  EXPECT_EQ(loaded.status, PreferencesLoadStatus::loaded);
  EXPECT_EQ(loaded.entries, (PreferenceEntries{{"version", std::int64_t{1}}}));
  // The temp was complete and private even though it never replaced the file.
  EXPECT_EQ(modeOf(dir.path() / "preferences.json.tmp"), 0600u);

  // A leftover complete temporary file must not block the next save, and its version 2 must not
  // reappear.
  savePreferencesFile(file, {{"version", std::int64_t{3}}});
  EXPECT_EQ(loadPreferencesFile(file).entries, (PreferenceEntries{{"version", std::int64_t{3}}}));
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{kPreferencesFileName});
}

TEST(PreferencesFile, FailedSaveThrowsAndLeavesNoTemp) {
  TempDir dir;
  const fs::path file = dir.path() / kPreferencesFileName;
  fs::create_directories(file / "occupied");  // rename over a non-empty folder fails

  EXPECT_THROW(savePreferencesFile(file, {{"k", true}}), std::system_error);
  // The name listed is the folder that stood in the way; the temporary file has been removed
  // although the rename failed.
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{kPreferencesFileName});

  // Entries the store would refuse are refused here too, before anything is written.
  const fs::path other = dir.path() / "other.json";
  // JSON has no infinity, so this is rejected as a bad argument, unlike the system error of a
  // failed rename above.
  EXPECT_THROW(savePreferencesFile(other, {{"d", std::numeric_limits<double>::infinity()}}),
               std::invalid_argument);
  EXPECT_FALSE(fs::exists(other.string() + ".tmp"));
  EXPECT_FALSE(fs::exists(other));
}

// Four writers replace one file again and again while a reader loads it in a loop. The reader
// would see a half-written file as something other than loaded, and the loader would also move it
// aside, which the final listing would reveal.
TEST(PreferencesFile, ConcurrentSavesNeverTearTheFile) {
  TempDir dir;
  const fs::path file = dir.path() / kPreferencesFileName;
  constexpr int kThreads = 4;
  constexpr int kSaves = 40;

  // Keys carry the thread number, as in "t2.k5" with value 10, so a file mixed from two snapshots
  // equals neither of them.
  auto snapshotFor = [](int thread) {
    PreferenceEntries entries;
    for (int i = 0; i < 200; ++i) {
      entries["t" + std::to_string(thread) + ".k" + std::to_string(i)] = std::int64_t{thread * i};
    }
    return entries;
  };
  // The file must exist before the reader starts, or its first loads would report missing and
  // count as bad reads.
  savePreferencesFile(file, snapshotFor(0));

  std::atomic<bool> stop{false};
  std::atomic<int> badReads{0};
  std::thread reader([&] {
    while (!stop) {
      if (loadPreferencesFile(file).status != PreferencesLoadStatus::loaded) ++badReads;
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      const PreferenceEntries entries = snapshotFor(t);
      for (int i = 0; i < kSaves; ++i) savePreferencesFile(file, entries);
    });
  }
  for (auto& w : writers) w.join();
  // Set after the writers are joined, so the reader keeps loading for as long as saves go on.
  stop = true;
  reader.join();

  EXPECT_EQ(badReads, 0);
  const auto loaded = loadPreferencesFile(file);
  ASSERT_EQ(loaded.status, PreferencesLoadStatus::loaded);
  bool matchesOne = false;
  // Which thread saves last is up to the scheduler, so the content of each one is accepted, but it
  // must match in full.
  for (int t = 0; t < kThreads; ++t) matchesOne = matchesOne || loaded.entries == snapshotFor(t);
  EXPECT_TRUE(matchesOne);
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{kPreferencesFileName});
}

TEST(PreferencesFile, TwentyThousandKeysLoadAndSaveFast) {
  TempDir dir;
  const fs::path file = dir.path() / kPreferencesFileName;
  PreferenceEntries entries;
  for (int i = 0; i < 20000; ++i) {
    const std::string key = "favorites_" + std::to_string(i);
    // Spreads the keys evenly over the five value types. In case 1 the largest number is 19996 *
    // 1000003 = 19'996'059'988, which no longer fits 32 bits, and the divisions by 7 mostly yield
    // long decimals.
    switch (i % 5) {
      case 0: entries[key] = i % 2 == 0; break;
      case 1: entries[key] = std::int64_t{i} * 1000003; break;
      case 2: entries[key] = i / 7.0; break;
      case 3: entries[key] = "https://example.com/stream/" + std::to_string(i) + ".m3u8"; break;
      default: entries[key] = StringList{"série", std::to_string(i)}; break;
    }
  }

  using Clock = std::chrono::steady_clock;
  // A steady clock is not moved by changes to the system time, so the measured spans stay valid.
  const auto t0 = Clock::now();
  savePreferencesFile(file, entries);
  const auto t1 = Clock::now();
  const PreferencesLoadResult loaded = loadPreferencesFile(file);
  const auto t2 = Clock::now();

  // Compared after the last time stamp, so the comparison is not counted in either span.
  EXPECT_EQ(loaded.entries, entries);
  // Loose bounds so slow builds pass; typical is a few tens of milliseconds each.
  EXPECT_LT(t1 - t0, std::chrono::seconds(1));
  EXPECT_LT(t2 - t1, std::chrono::seconds(1));
}

}  // namespace

void PrintTo(PreferencesLoadStatus status, std::ostream* out) { *out << statusName(status); }

}  // namespace narvo::core
