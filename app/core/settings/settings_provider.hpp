#pragma once
// The application settings that are not desktop-window preferences: interface language, player
// kind, live stream container, the home page's featured carousel and each catalogue's category
// order. Loaded once at start (after one-time migrations of stored keys), written back on every
// change, listeners notified after every change.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/task.hpp"
#include "app/core/storage/app_preferences.hpp"

namespace narvo::core {

// Every enumeration is stored by its name; a text that names no value reads as the default.
enum class PlayerType { media3 };
enum class LiveStreamFormat { ts, m3u8 };
enum class AutoUpdateFrequency { always, everyday, everyWeek, never };
enum class ThemeMode { system, light, dark };
enum class CatalogoDasCategorias { filmes, series, aoVivo };
enum class OrdemDasCategorias { recomendada, alfabetica, alfabeticaInversa, maisConteudo, daLista };

std::string_view name(PlayerType value);
std::string_view name(LiveStreamFormat value);
std::string_view name(AutoUpdateFrequency value);
std::string_view name(ThemeMode value);
std::string_view name(CatalogoDasCategorias value);
std::string_view name(OrdemDasCategorias value);

PlayerType playerTypeFromName(std::optional<std::string_view> text);                    // media3
LiveStreamFormat liveStreamFormatFromName(std::optional<std::string_view> text);        // ts
AutoUpdateFrequency autoUpdateFrequencyFromName(std::optional<std::string_view> text);  // everyday
ThemeMode themeModeFromName(std::optional<std::string_view> text);                      // dark
OrdemDasCategorias ordemDasCategoriasFromName(std::optional<std::string_view> text);    // recomendada

// What the settings screen shows for a format: "MPEG-TS", "HLS".
std::string_view displayLabel(LiveStreamFormat value);

namespace settings_keys {
inline constexpr const char* kLanguageCode = "system.language_code";
inline constexpr const char* kLegacyLanguage = "system.language";
inline constexpr const char* kThemeMode = "system.themeMode";
inline constexpr const char* kAutoUpdateFrequency = "system.autoUpdateFrequency";
inline constexpr const char* kPlayerType = "playerConfig.playerType";
inline constexpr const char* kLiveStreamFormat = "playerConfig.liveStreamFormat";
inline constexpr const char* kHideFeaturedCarousel = "layout.hideFeaturedCarousel";
inline constexpr const char* kCategoryOrderPrefix = "layout.ordemCategorias.";
inline constexpr const char* kMobileOnboardingPending = "onboarding.mobilePendente";
inline constexpr const char* kTmdbPurged = "migration_tmdb_purged_v1";
inline constexpr const char* kUseTmdb = "playerConfig.useTmdb";
}  // namespace settings_keys

// Main thread only. The preferences store must outlive the provider (the process store does).
class SettingsProvider : public ChangeNotifier {
 public:
  using OpenPreferences = std::function<Task<AppPreferences*>()>;

  // Opens the store (AppPreferences::instance when open is empty), runs the migrations and
  // waits until they are on disk, then reads the settings. Fails when the store cannot be
  // opened; one of the bootstrap's parallel local loads.
  static Task<std::shared_ptr<SettingsProvider>> load(OpenPreferences open = {});
  // The one-time migrations of stored keys, in their order (run by load).
  static void migrate(AppPreferences& preferences);
  // Reads the settings from a store without migrating it.
  static std::shared_ptr<SettingsProvider> loadFromPreferences(AppPreferences& preferences);

  explicit SettingsProvider(AppPreferences& preferences);
  // The store it reads and writes (screens keep their own few keys there too).
  AppPreferences& preferences() const { return preferences_; }

  const std::string& languageCode() const { return languageCode_; }  // "auto" or a locale code
  PlayerType playerType() const { return playerType_; }
  LiveStreamFormat liveStreamFormat() const { return liveStreamFormat_; }
  bool hideFeaturedCarousel() const { return hideFeaturedCarousel_; }
  // Kept from earlier versions; nothing here acts on them.
  ThemeMode themeMode() const { return themeMode_; }
  AutoUpdateFrequency autoUpdateFrequency() const { return autoUpdateFrequency_; }

  // Setters change the value, start the write without waiting for it and notify. A write the
  // store refuses is logged; the value stays changed in memory for the rest of the run (the
  // store itself logs failed saves to disk).
  void setLanguageCode(std::string code);
  void setLiveStreamFormat(LiveStreamFormat format);
  void setHideFeaturedCarousel(bool hide);

  // Read from the store at every call.
  OrdemDasCategorias ordemDasCategorias(CatalogoDasCategorias catalogue) const;
  // Writes and notifies only when the order differs from the stored one.
  void definirOrdemDasCategorias(CatalogoDasCategorias catalogue, OrdemDasCategorias order);

 private:
  void write(const char* context, const std::function<void()>& change);

  AppPreferences& preferences_;
  std::string languageCode_ = "auto";
  PlayerType playerType_ = PlayerType::media3;
  LiveStreamFormat liveStreamFormat_ = LiveStreamFormat::ts;
  bool hideFeaturedCarousel_ = false;
  ThemeMode themeMode_ = ThemeMode::dark;
  AutoUpdateFrequency autoUpdateFrequency_ = AutoUpdateFrequency::everyday;
};

}  // namespace narvo::core
