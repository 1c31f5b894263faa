/*
 * Turns stored preference text into typed settings and back. Loading opens the preferences,
 * migrates old keys, flushes, and then fills a provider from the stored values, with a default for
 * missing or unknown text. The setters for single settings change the field, store it and notify
 * the listeners; a failed write is logged and the field keeps its new value. Category orders have
 * no field and are read from the preferences at each call.
 */
#include "app/core/settings/settings_provider.hpp"

#include <array>
#include <utility>

#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::core {

namespace {

// The index of the matching name becomes the enum value, so each table must follow the order of
// its enum, counted from 0. In kLiveStreamFormats "m3u8" sits at index 1 and gives the value 1;
// "M3U8" matches nothing, since case counts, and gives the fallback.
template <class E, std::size_t N>
E fromName(const std::array<std::string_view, N>& names, std::optional<std::string_view> text, E fallback) {
  if (!text) return fallback;
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == *text) return static_cast<E>(i);
  return fallback;
}

// These names are also the stored form: values hold them, and order keys contain the catalogue
// names. After a rename, data stored under the old name is no longer recognised and reads as the
// default.
constexpr std::array<std::string_view, 1> kPlayerTypes = {"media3"};
constexpr std::array<std::string_view, 2> kLiveStreamFormats = {"ts", "m3u8"};
constexpr std::array<std::string_view, 4> kAutoUpdateFrequencies = {"always", "everyday", "everyWeek", "never"};
constexpr std::array<std::string_view, 3> kThemeModes = {"system", "light", "dark"};
constexpr std::array<std::string_view, 3> kCatalogues = {"filmes", "series", "aoVivo"};
constexpr std::array<std::string_view, 5> kOrders = {"recomendada", "alfabetica", "alfabeticaInversa", "maisConteudo",
                                                     "daLista"};

// The result points into the given string and must not outlive it. A temporary passed in lives to
// the end of the full expression, which covers the lookups made here.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Gives each catalogue its own key: the common prefix followed by a name such as "series".
std::string orderKey(CatalogoDasCategorias catalogue) {
  return std::string(settings_keys::kCategoryOrderPrefix) + std::string(name(catalogue));
}

// The language codes an earlier version's "system.language" carries over.
std::string migratedLanguage(const std::optional<std::string>& old) {
  // Any other code, or no text at all, becomes "auto", the same value that loading uses for a
  // missing language.
  if (old && (*old == "en" || *old == "zh" || *old == "pt")) return *old;
  return "auto";
}

}  // namespace

// These lookups have no range check, so every enum value needs an entry in its table.
std::string_view name(PlayerType value) { return kPlayerTypes[static_cast<std::size_t>(value)]; }
std::string_view name(LiveStreamFormat value) { return kLiveStreamFormats[static_cast<std::size_t>(value)]; }
std::string_view name(AutoUpdateFrequency value) { return kAutoUpdateFrequencies[static_cast<std::size_t>(value)]; }
std::string_view name(ThemeMode value) { return kThemeModes[static_cast<std::size_t>(value)]; }
std::string_view name(CatalogoDasCategorias value) { return kCatalogues[static_cast<std::size_t>(value)]; }
std::string_view name(OrdemDasCategorias value) { return kOrders[static_cast<std::size_t>(value)]; }

PlayerType playerTypeFromName(std::optional<std::string_view> text) {
  return fromName(kPlayerTypes, text, PlayerType::media3);
}
LiveStreamFormat liveStreamFormatFromName(std::optional<std::string_view> text) {
  return fromName(kLiveStreamFormats, text, LiveStreamFormat::ts);
}
AutoUpdateFrequency autoUpdateFrequencyFromName(std::optional<std::string_view> text) {
  return fromName(kAutoUpdateFrequencies, text, AutoUpdateFrequency::everyday);
}
ThemeMode themeModeFromName(std::optional<std::string_view> text) {
  return fromName(kThemeModes, text, ThemeMode::dark);
}
OrdemDasCategorias ordemDasCategoriasFromName(std::optional<std::string_view> text) {
  return fromName(kOrders, text, OrdemDasCategorias::recomendada);
}

std::string_view displayLabel(LiveStreamFormat value) { return value == LiveStreamFormat::m3u8 ? "HLS" : "MPEG-TS"; }

// ---- loading ----

void SettingsProvider::migrate(AppPreferences& prefs) {
  using namespace settings_keys;
  // Noted before the default is written, because the onboarding flag below depends on whether a
  // theme existed at the start.
  bool themeWasMissing = !prefs.containsKey(kThemeMode);
  if (themeWasMissing) prefs.setString(kThemeMode, "dark");
  // A first start (no theme yet) still owes the onboarding; an upgraded store does not.
  if (!prefs.containsKey(kMobileOnboardingPending)) prefs.setBool(kMobileOnboardingPending, themeWasMissing);

  // Runs only while the new key is absent, so a language chosen later is not overwritten at the
  // next start. The old key is left in place.
  if (!prefs.containsKey(kLanguageCode) && prefs.containsKey(kLegacyLanguage)) {
    prefs.setString(kLanguageCode, migratedLanguage(prefs.getString(kLegacyLanguage)));
  }

  // Also true when the flag was never stored. The flag is set after the removals, so a clean-up
  // that throws part-way is repeated at the next start.
  if (prefs.getBool(kTmdbPurged) != true) {
    for (const std::string& key : prefs.keys()) {
      if (key.starts_with("tmdb_") || key == kUseTmdb) prefs.remove(key);
    }
    prefs.setBool(kTmdbPurged, true);
  }
}

Task<std::shared_ptr<SettingsProvider>> SettingsProvider::load(OpenPreferences open) {
  Task<AppPreferences*> opening = open ? open() : AppPreferences::instance();
  AppPreferences* prefs = co_await std::move(opening);
  // Migration comes first because loadFromPreferences reads keys that it may fill in. The flush is
  // awaited before the provider is built, so an error there reaches the caller in place of a
  // provider.
  migrate(*prefs);
  co_await prefs->flush();
  co_return loadFromPreferences(*prefs);
}

std::shared_ptr<SettingsProvider> SettingsProvider::loadFromPreferences(AppPreferences& prefs) {
  using namespace settings_keys;
  // The fields are set directly, not through the setters, so loading writes nothing back and
  // notifies nobody.
  auto provider = std::make_shared<SettingsProvider>(prefs);
  provider->languageCode_ = prefs.getString(kLanguageCode).value_or("auto");
  provider->playerType_ = playerTypeFromName(view(prefs.getString(kPlayerType)));
  provider->liveStreamFormat_ = liveStreamFormatFromName(view(prefs.getString(kLiveStreamFormat)));
  provider->hideFeaturedCarousel_ = prefs.getBool(kHideFeaturedCarousel).value_or(false);
  provider->themeMode_ = themeModeFromName(view(prefs.getString(kThemeMode)));
  provider->autoUpdateFrequency_ = autoUpdateFrequencyFromName(view(prefs.getString(kAutoUpdateFrequency)));
  return provider;
}

SettingsProvider::SettingsProvider(AppPreferences& preferences) : preferences_(preferences) {}

// ---- changes ----

void SettingsProvider::write(const char* context, const std::function<void()>& change) {
  // Turns any exception from the change into a log entry, so the setters go on to notify their
  // listeners even when storing failed.
  try {
    change();
  } catch (...) {
    Logger::error("Falha ao gravar configuração", context, LoggedError(std::current_exception()));
  }
}

// There is no check for an equal value: setting the same code again stores it and notifies once
// more.
void SettingsProvider::setLanguageCode(std::string code) {
  languageCode_ = std::move(code);
  write("SettingsProvider.setLanguageCode",
        [this] { preferences_.setString(settings_keys::kLanguageCode, languageCode_); });
  notifyListeners();
}

void SettingsProvider::setLiveStreamFormat(LiveStreamFormat format) {
  liveStreamFormat_ = format;
  // The text comes from the table that liveStreamFormatFromName searches, so the stored format
  // loads back as the same value.
  write("SettingsProvider.setLiveStreamFormat",
        [this] { preferences_.setString(settings_keys::kLiveStreamFormat, std::string(name(liveStreamFormat_))); });
  notifyListeners();
}

void SettingsProvider::setHideFeaturedCarousel(bool hide) {
  hideFeaturedCarousel_ = hide;
  write("SettingsProvider.setHideFeaturedCarousel",
        [this] { preferences_.setBool(settings_keys::kHideFeaturedCarousel, hideFeaturedCarousel_); });
  notifyListeners();
}

OrdemDasCategorias SettingsProvider::ordemDasCategorias(CatalogoDasCategorias catalogue) const {
  return ordemDasCategoriasFromName(view(preferences_.getString(orderKey(catalogue))));
}

void SettingsProvider::definirOrdemDasCategorias(CatalogoDasCategorias catalogue, OrdemDasCategorias order) {
  // An order never stored reads as recomendada, so choosing recomendada on a fresh store neither
  // writes nor notifies.
  if (ordemDasCategorias(catalogue) == order) return;
  write("SettingsProvider.definirOrdemDasCategorias",
        [&] { preferences_.setString(orderKey(catalogue), std::string(name(order))); });
  notifyListeners();
}

}  // namespace narvo::core
