/*
 * Bridges the interface's locale names and ICU: one function finds a name the date data covers,
 * the other formats a moment with the pattern a locale prefers for a skeleton. Neither calls the
 * other, so formatDate uses the name exactly as it is given.
 */
#include "app/l10n/date_format_locale.hpp"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/udat.h>

#include <memory>
#include <set>

namespace narvo::l10n {

namespace {

// ICU's date data is built in; what the first call sets up is the list of locales it covers.
const std::set<std::string, std::less<>>& dateLocales() {
  static const std::set<std::string, std::less<>> names = [] {
    std::set<std::string, std::less<>> out;
    for (int32_t i = 0, n = udat_countAvailable(); i < n; ++i) out.insert(udat_getAvailable(i));
    return out;
  }();
  return names;
}

}  // namespace

std::string dateFormatLocale(std::string_view localeName) {
  std::string name(localeName);
  // ICU lists its names with underscores, so "pt-BR" is looked up as "pt_BR"; a hit still returns
  // the caller's spelling.
  for (char& c : name)
    if (c == '-') c = '_';
  const auto& available = dateLocales();
  if (!name.empty() && available.count(name)) return std::string(localeName);
  // Without an underscore find gives npos and the whole name is kept: "pt_XX" gives "pt", and "pt"
  // stays "pt".
  std::string language = name.substr(0, name.find('_'));
  if (!language.empty() && available.count(language)) return language;
  return "en";
}

std::string formatDate(std::chrono::system_clock::time_point moment, std::string_view skeleton,
                       std::string_view localeName) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale(std::string(localeName).c_str());
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return {};
  icu::UnicodeString pattern =
      generator->getBestPattern(icu::UnicodeString::fromUTF8(std::string(skeleton)), status);
  // ICU calls do nothing once status holds a failure, so one check covers both the pattern and the
  // formatter.
  icu::SimpleDateFormat format(pattern, locale, status);
  if (U_FAILURE(status)) return {};
  // UDate is a count of milliseconds since the Unix epoch.
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
  icu::UnicodeString text;
  format.format(static_cast<UDate>(millis), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace narvo::l10n
