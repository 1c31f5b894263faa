#pragma once
// The sports agenda's data: the football games of today and tomorrow on the UTC-3 clock from the
// account backend ("/games"), kept 2 minutes in memory and in the preferences, the stored copy
// as the fallback when the backend cannot be reached, and the Brazilian clubs learned from the
// Brazilian competitions. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue_data/jogo.hpp"
#include "app/core/api/api_client.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/errors/date_time.hpp"
#include "app/core/errors/result.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue_data {

inline constexpr const char* kAgendaCacheKey = "games_agenda_cache_v1";
inline constexpr const char* kAgendaCacheTimeKey = "games_agenda_cache_time_v1";
inline constexpr const char* kBrazilianTeamsKey = "games_times_brasil_v1";
inline constexpr auto kAgendaFreshness = std::chrono::minutes(2);
inline constexpr std::size_t kMaxBrazilianTeams = 600;

// Youth ("U20", "Sub-17", "Primavera", "Reserves", ...) and women's competitions, by name.
bool isYouthCompetition(std::string_view leagueName);
bool isWomenCompetition(std::string_view leagueName);
// "brazil" or "brasil", whatever the case and the blanks around it.
bool isBrazilianCountry(std::string_view country);
// The sort rank of a competition, lower first; 100 for one not listed.
int leaguePriority(std::int64_t leagueId) noexcept;
// Earlier kick-off first; at the same time the competition of lower priority rank.
bool compareGamesByKickoff(const Jogo& a, const Jogo& b) noexcept;
// The time in UTC minus 3 hours, held as UTC: its date and clock read as the UTC-3 wall clock.
core::DateTime brasiliaNow(const core::Clock& clock);
// The game kicks off on the current UTC-3 day or the next one (wallNow in UTC).
bool isInAgendaWindow(const Jogo& game, core::DateTime wallNow);

class AgendaDeJogos : public core::ChangeNotifier {
 public:
  struct Dependencies {
    std::function<core::ApiClient&()> api;                           // ApiClient::instance()
    std::function<core::Task<core::AppPreferences*>()> preferences;  // AppPreferences::instance()
    core::Clock* clock = nullptr;                                    // defaultClock()
  };
  static AgendaDeJogos& instance();
  AgendaDeJogos();
  explicit AgendaDeJogos(Dependencies dependencies);

  // The games of the window: from memory or the stored copy while under 2 minutes old (unless
  // forced), else from the backend; the stored copy of any age when the backend cannot be reached.
  core::Task<core::Result<std::vector<Jogo>>> carregar(bool force = false);
  // The memory list of any age, else the stored copy of any age; never the network.
  core::Task<std::optional<std::vector<Jogo>>> cachedGames();
  const BrazilianTeamIds& brazilianTeamIds() const noexcept { return brazilianTeams_; }

 private:
  core::Task<core::AppPreferences*> preferences();
  void loadStoredIds(core::AppPreferences* prefs);
  void learnBrazilianTeams(const std::vector<Jogo>& games, core::AppPreferences* prefs);
  std::optional<std::vector<Jogo>> storedCopy(core::AppPreferences* prefs, bool fresh) const;
  std::vector<Jogo> inWindow(std::vector<Jogo> games) const;
  void remember(std::vector<Jogo> games);

  Dependencies deps_;
  std::optional<std::vector<Jogo>> memory_;
  core::TimePoint memoryTime_{};
  BrazilianTeamIds brazilianTeams_;
  bool idsLoaded_ = false;
};

}  // namespace narvo::catalogue_data
