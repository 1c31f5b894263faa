// The trending title rules on any text: the normaliser, the word overlap, the sequel number,
// the year and the candidate score. Properties: a normalised title holds only lower-case ASCII
// letters, digits, "_" and single inner spaces, and normalising it again never lengthens it
// (not idempotent by rule: a tag can appear once the characters around it go, as in
// "[D\xA6ublado]"); an overlap lies in 0..1 and a title overlaps itself wholly or not at all;
// a score is a number.
#include <cmath>
#include <cstdint>
#include <string>

#include "app/catalogue_data/trending.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace narvo::catalogue_data;
  const std::string_view text = narvo::fuzz::text(data, size);
  const std::string title = normalizeTrendingTitle(text);
  for (std::size_t i = 0; i < title.size(); ++i) {
    const char c = title[i];
    narvo::fuzz::check((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ' ', "only the kept characters",
                       title);
    if (c == ' ')
      narvo::fuzz::check(i > 0 && i + 1 < title.size() && title[i + 1] != ' ', "single inner spaces", title);
  }
  narvo::fuzz::check(normalizeTrendingTitle(title).size() <= title.size(), "normalising again never lengthens", title);

  // The second half as another title.
  const std::string other = normalizeTrendingTitle(text.substr(size / 2));
  const double overlap = tokenOverlap(title, other);
  narvo::fuzz::check(overlap >= 0.0 && overlap <= 1.0, "an overlap lies in 0..1", title + " | " + other);
  const double self = tokenOverlap(title, title);
  narvo::fuzz::check(self == 0.0 || self == 1.0, "a title overlaps itself wholly or not at all", title);

  const auto year = trendingYearIn(text);
  narvo::fuzz::check(!year || (*year >= 1900 && *year <= 2099), "a year is 19xx or 20xx", title);
  (void)sequelNumber(text);
  (void)sequelNumber(title);
  const double score = scoreTrendingCandidate(title, other, other, year, trendingYearIn(other));
  narvo::fuzz::check(std::isfinite(score), "a score is a number", title + " | " + other);
  return 0;
}
