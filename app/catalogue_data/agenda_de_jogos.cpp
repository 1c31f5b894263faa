/*
 * Loads the list of games and narrows it to two UTC-3 days, trying the memory list first, then the
 * stored copy, then the backend. carregar walks that path; a list it takes from the stored copy or
 * the network goes through learnBrazilianTeams and then remember, which fills the memory list and
 * notifies the listeners. The stored club ids have to be loaded before new ones are learned,
 * because learning saves the whole list again. The preferences pointer may be null throughout,
 * which means nothing stored and nothing saved.
 */
#include "app/catalogue_data/agenda_de_jogos.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "app/catalogue_data/json_fields.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/log/log_record.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/pcre2_pattern.hpp"

namespace narvo::catalogue_data {

using core::Failure;
using core::Success;
using core::Task;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using namespace std::chrono_literals;

namespace {

// The age part takes 13 to 23 with at most one blank or hyphen before it: "U20", "Sub-17" and
// "under 23" match, "U12" and "U24" do not. The words without \b also match inside longer words.
constexpr const char* kYouthPattern =
    "(\\b(u|sub|under)[\\s-]?(1[3-9]|2[0-3])\\b|junior|júnior|juniores|youth|aspirantes|juvenil|primavera|\\breserves?\\b)";
// Stems rather than whole words: "femin" finds both "Feminino" and "Feminina".
constexpr const char* kWomenPattern = "(women|femin|femen|fémin|frauen|femminile)";
// With UTF on, case folding also covers accented letters, so "JÚNIOR" matches "júnior". Malformed
// UTF-8 in a league name simply does not match, instead of making the search fail.
constexpr std::uint32_t kAgendaOptions = PCRE2_CASELESS | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;

// Folds ASCII letters only; the bytes of accented letters pass unchanged. The casts to unsigned
// char are needed because std::isspace is undefined for negative values.
std::string lowerTrimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

}  // namespace

bool isYouthCompetition(std::string_view leagueName) {
  // Compiled on the first call and kept, so a long list of games does not compile the pattern once
  // per game.
  static const core::Pcre2Pattern pattern = core::Pcre2Pattern::compile(kYouthPattern, kAgendaOptions);
  return pattern.finds(leagueName);
}

bool isWomenCompetition(std::string_view leagueName) {
  static const core::Pcre2Pattern pattern = core::Pcre2Pattern::compile(kWomenPattern, kAgendaOptions);
  return pattern.finds(leagueName);
}

bool isBrazilianCountry(std::string_view country) {
  const std::string c = lowerTrimmed(country);
  return c == "brazil" || c == "brasil";
}

// The highest listed rank is 22, so the 100 of an unlisted competition sorts after all of them.
int leaguePriority(std::int64_t leagueId) noexcept {
  static constexpr std::pair<std::int64_t, int> kRanks[] = {
      {71, 0},  {73, 1},  {13, 2},  {11, 3},  {72, 4},  {75, 5},   {76, 6},   {15, 10},  {1, 11},  {9, 12},
      {2, 13},  {3, 14},  {848, 15}, {39, 16}, {140, 17}, {135, 18}, {78, 19}, {61, 20}, {94, 21}, {88, 22}};
  for (const auto& [id, rank] : kRanks)
    if (id == leagueId) return rank;
  return 100;
}

// A strict ordering fit for std::sort: two games with equal time and equal rank compare false both
// ways.
bool compareGamesByKickoff(const Jogo& a, const Jogo& b) noexcept {
  if (a.kickoff != b.kickoff) return a.kickoff < b.kickoff;
  return leaguePriority(a.leagueId) < leaguePriority(b.leagueId);
}

// A fixed offset, so daylight saving never moves it.
core::DateTime brasiliaNow(const core::Clock& clock) { return clock.wallNow() - 3h; }

// Both times are shifted by the same 3 hours before they are compared. At 01:30 UTC on the 10th it
// is 22:30 on the 9th here, so the window runs from the 9th 00:00 up to, but not including, the
// 11th 00:00. A kick-off at 02:00 UTC on the 11th is inside; one at 03:00 UTC is outside.
bool isInAgendaWindow(const Jogo& game, core::DateTime wallNow) {
  const core::DateTime here = wallNow - 3h;
  const core::DateTime d0 = std::chrono::floor<std::chrono::days>(here);
  const core::DateTime d2 = d0 + 48h;
  const core::DateTime kickoff = game.kickoff - 3h;
  return kickoff >= d0 && kickoff < d2;
}

// ---- AgendaDeJogos ------------------------------------------------------------------------------

AgendaDeJogos& AgendaDeJogos::instance() {
  static AgendaDeJogos* agenda = new AgendaDeJogos();
  return *agenda;
}

AgendaDeJogos::AgendaDeJogos() : AgendaDeJogos(Dependencies{}) {}

// Fills each dependency left empty, so the other methods call them without checking.
AgendaDeJogos::AgendaDeJogos(Dependencies dependencies) : deps_(std::move(dependencies)) {
  if (!deps_.api) deps_.api = []() -> core::ApiClient& { return core::ApiClient::instance(); };
  if (!deps_.preferences) deps_.preferences = [] { return core::AppPreferences::instance(); };
  if (!deps_.clock) deps_.clock = &core::defaultClock();
}

// A failure to open becomes a null pointer, and the agenda goes on without storage.
Task<core::AppPreferences*> AgendaDeJogos::preferences() {
  try {
    core::AppPreferences* prefs = co_await deps_.preferences();
    co_return prefs;
  } catch (const std::exception& error) {
    core::Logger::error("Falha ao abrir as preferências", "AgendaDeJogos", error);
  }
  co_return nullptr;
}

void AgendaDeJogos::loadStoredIds(core::AppPreferences* prefs) {
  if (idsLoaded_) return;
  // Set before the read, so the stored ids are merged at most once per instance, whatever the read
  // gives.
  idsLoaded_ = true;
  if (!prefs) return;
  try {
    const auto text = prefs->getString(kBrazilianTeamsKey);
    if (!text) return;
    const EncodableValue stored = core::parseJsonValue(*text);
    if (!stored.is<EncodableList>()) return;
    for (const EncodableValue& v : stored.asList()) {
      // A number may come back as a double: 42.0 becomes 42. Elements of other kinds are skipped.
      std::optional<std::int64_t> id;
      if (v.is<std::int64_t>()) id = v.asInt();
      else if (v.is<double>() && std::isfinite(v.asDouble())) id = static_cast<std::int64_t>(v.asDouble());
      if (id && std::find(brazilianTeams_.begin(), brazilianTeams_.end(), *id) == brazilianTeams_.end())
        brazilianTeams_.push_back(*id);
    }
  } catch (const std::exception&) {
    // unreadable ids are learned again
  }
}

// Keeps brazilianTeams_ without duplicates, from the least to the most recently learned. With [1,
// 2, 3] known and [2, 9] seen, 2 is taken out and the list becomes [1, 3, 2, 9].
void AgendaDeJogos::learnBrazilianTeams(const std::vector<Jogo>& games, core::AppPreferences* prefs) {
  BrazilianTeamIds seen;
  for (const Jogo& g : games) {
    if (!isBrazilianCountry(g.leagueCountry) || isYouthCompetition(g.leagueName) || isWomenCompetition(g.leagueName))
      continue;
    for (const auto& id : {g.homeTeamId, g.awayTeamId})
      if (id && std::find(seen.begin(), seen.end(), *id) == seen.end()) seen.push_back(*id);
  }
  const bool anyNew = std::any_of(seen.begin(), seen.end(), [&](std::int64_t id) {
    return std::find(brazilianTeams_.begin(), brazilianTeams_.end(), id) == brazilianTeams_.end();
  });
  // When each seen id is already known, neither the order nor the stored list is touched, which
  // spares a write on most loads.
  if (!anyNew) return;
  // Seen again: the newest end.
  std::erase_if(brazilianTeams_,
                [&](std::int64_t id) { return std::find(seen.begin(), seen.end(), id) != seen.end(); });
  brazilianTeams_.insert(brazilianTeams_.end(), seen.begin(), seen.end());
  // The oldest ids go first: at 603 entries the first 3 are erased.
  if (brazilianTeams_.size() > kMaxBrazilianTeams)
    brazilianTeams_.erase(brazilianTeams_.begin(),
                          brazilianTeams_.begin() + static_cast<std::ptrdiff_t>(brazilianTeams_.size() - kMaxBrazilianTeams));
  if (!prefs) return;
  try {
    EncodableList ids(brazilianTeams_.begin(), brazilianTeams_.end());
    prefs->setString(kBrazilianTeamsKey, core::encodeJson(EncodableValue(std::move(ids))));
  } catch (const std::exception&) {
    // a failed save is learned again next time
  }
}

std::vector<Jogo> AgendaDeJogos::inWindow(std::vector<Jogo> games) const {
  const core::DateTime now = deps_.clock->wallNow();
  std::erase_if(games, [&](const Jogo& g) { return !isInAgendaWindow(g, now); });
  return games;
}

// No value means there is no usable copy; an empty list means there is one, but without games in
// the window. With fresh set, a missing or unreadable save time counts as too old, and so does an
// age of exactly 2 minutes.
std::optional<std::vector<Jogo>> AgendaDeJogos::storedCopy(core::AppPreferences* prefs, bool fresh) const {
  if (!prefs) return std::nullopt;
  try {
    const auto text = prefs->getString(kAgendaCacheKey);
    if (!text) return std::nullopt;
    if (fresh) {
      const auto saved = prefs->getString(kAgendaCacheTimeKey);
      const auto when = saved ? core::tryParseDateTime(*saved) : std::nullopt;
      if (!when || deps_.clock->wallNow() - *when >= kAgendaFreshness) return std::nullopt;
    }
    const EncodableValue stored = core::parseJsonValue(*text);
    if (!stored.is<EncodableList>()) return std::nullopt;
    // The copy holds the reply's raw elements, so they are parsed and filtered again against the
    // present day.
    const core::DateTime now = deps_.clock->wallNow();
    std::vector<Jogo> games;
    for (const EncodableValue& v : stored.asList()) {
      Jogo g = Jogo::fromJson(v, now);
      if (g.isValid()) games.push_back(std::move(g));
    }
    return inWindow(std::move(games));
  } catch (const std::exception&) {
    return std::nullopt;  // an unreadable copy counts as none
  }
}

// The listeners are told last, when the list and its time are both in place.
void AgendaDeJogos::remember(std::vector<Jogo> games) {
  memory_ = std::move(games);
  memoryTime_ = deps_.clock->now();
  notifyListeners();
}

// force skips the memory list and the fresh stored copy, but not the fallback after a failed
// request.
Task<core::Result<std::vector<Jogo>>> AgendaDeJogos::carregar(bool force) {
  if (!force && memory_ && deps_.clock->now() - memoryTime_ < kAgendaFreshness) co_return Success(*memory_);
  core::AppPreferences* prefs = co_await preferences();
  loadStoredIds(prefs);
  if (!force) {
    if (auto stored = storedCopy(prefs, true)) {
      learnBrazilianTeams(*stored, prefs);
      remember(*stored);
      co_return Success(std::move(*stored));
    }
  }
  std::exception_ptr failure;
  try {
    std::string path = "/games";
    core::HttpReply reply = co_await deps_.api().http().get(std::move(path));
    // A reply that did arrive with another status or shape ends here as a failure; the stored copy
    // is not tried.
    if (reply.statusCode != 200 || !reply.data.is<EncodableMap>())
      co_return Failure(core::ApiError::serverError("Resposta inesperada do servidor (" +
                                                    std::to_string(reply.statusCode) + ")"));
    // Stays empty when the reply has no "games" member, which then counts as a successful list of
    // no games.
    EncodableList raw;
    if (const EncodableValue* games = presentJsonMember(reply.data, "games")) {
      if (!games->is<EncodableList>()) throw core::FormatError("\"games\" is not a list");
      raw = games->asList();
    }
    const core::DateTime now = deps_.clock->wallNow();
    std::vector<Jogo> games;
    for (const EncodableValue& v : raw) {
      Jogo g = Jogo::fromJson(v, now);  // an element that is no object fails the whole reply
      if (g.isValid()) games.push_back(std::move(g));
    }
    // Learned before the window is applied, so clubs that play on other days count too.
    learnBrazilianTeams(games, prefs);
    if (prefs) {
      prefs->setString(kAgendaCacheKey, core::encodeJson(EncodableValue(std::move(raw))));
      prefs->setString(kAgendaCacheTimeKey, core::localIsoTimestamp(now));
    }
    std::vector<Jogo> window = inWindow(std::move(games));
    remember(window);
    co_return Success(std::move(window));
  } catch (...) {
    // Each path through the try block returns, so the code below runs only after an exception and
    // failure is set.
    failure = std::current_exception();
  }
  // The error alone: a request's headers carry the session token.
  core::Logger::error("Falha ao buscar agenda de jogos", "AgendaDeJogos.carregar", failure);
  // An empty copy is passed over here, so that the caller sees the error rather than a list
  // without games.
  if (auto stored = storedCopy(prefs, false); stored && !stored->empty()) {
    learnBrazilianTeams(*stored, prefs);
    remember(*stored);
    co_return Success(std::move(*stored));
  }
  co_return Failure(core::ApiError::fromException(failure));
}

// Neither fills the memory list nor notifies listeners, but it does load the club ids.
Task<std::optional<std::vector<Jogo>>> AgendaDeJogos::cachedGames() {
  if (memory_) co_return memory_;
  core::AppPreferences* prefs = co_await preferences();
  loadStoredIds(prefs);
  co_return storedCopy(prefs, false);
}

}  // namespace narvo::catalogue_data
