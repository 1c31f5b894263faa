// The preferences file: any content loads without throwing (refused files are kept aside, never
// lost), and what loads, saved again, loads back whole and equal.
#include <cstdint>
#include <filesystem>

#include "app/core/storage/preferences_file.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using namespace narvo::core;
using narvo::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& folder = narvo::fuzz::scratchFolder();
  const auto file = folder / "preferences.json";
  const auto again = folder / "again.json";
  narvo::fuzz::writeBytes(file, narvo::fuzz::text(data, size));

  PreferencesLoadResult loaded = loadPreferencesFile(file);
  if (loaded.keptAsidePath) {
    check(std::filesystem::exists(*loaded.keptAsidePath) && !std::filesystem::exists(file),
          "a refused file is kept aside");
    std::filesystem::remove(*loaded.keptAsidePath);
  }
  check(loaded.status != PreferencesLoadStatus::corrupt, "a refused file can be kept aside", loaded.detail);
  if (loaded.status == PreferencesLoadStatus::loaded || loaded.status == PreferencesLoadStatus::partial) {
    savePreferencesFile(again, loaded.entries);
    PreferencesLoadResult back = loadPreferencesFile(again);
    check(back.status == PreferencesLoadStatus::loaded && back.entries == loaded.entries,
          "saved preferences load back equal", back.detail);
  }
  return 0;
}
