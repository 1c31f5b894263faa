/*
 * Builds a game from a JSON object and sorts it into one of four groups. fromJson passes every
 * field through a tolerant text or integer reader, so a missing or unreadable field ends as a
 * default or as nullopt, and only a value that is not an object throws. grupo then works from the
 * stored league name, country and ids, plus a list of Brazilian team ids from the caller.
 */
#include "app/catalogue_data/jogo.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "app/catalogue_data/agenda_de_jogos.hpp"
#include "app/catalogue_data/json_fields.hpp"
#include "app/core/errors/exception.hpp"

namespace narvo::catalogue_data {

using engine::EncodableMap;
using engine::EncodableValue;

namespace {

// A number's integer part; any other value's text form parsed as an integer.
std::optional<std::int64_t> agendaInteger(const EncodableValue* v) {
  if (!v) return std::nullopt;
  if (v->is<std::int64_t>()) return v->asInt();
  if (v->is<double>()) {
    const double d = v->asDouble();
    // Casting a double outside the 64-bit range is undefined, so NaN, infinities and magnitudes
    // from 9.2e18 up are refused first. The cast drops the fraction: 2.9 becomes 2.
    if (std::isfinite(d) && std::abs(d) < 9.2e18) return static_cast<std::int64_t>(d);
    return std::nullopt;
  }
  std::string text = jsonTextForm(*v);
  std::string_view t(text);
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  // std::from_chars does not accept a leading plus, so "+7" needs it removed to parse as 7.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  std::int64_t out = 0;
  auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), out);
  // The whole text must be consumed: "12" gives 12, while "12a", "3.5" and an overflowing number
  // give nullopt.
  if (t.empty() || error != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return out;
}

bool isBrazilByTeamLeague(std::int64_t leagueId) { return leagueId == 13 || leagueId == 11 || leagueId == 15; }

}  // namespace

std::string toString(GrupoDeJogos grupo) {
  switch (grupo) {
    case GrupoDeJogos::brasil: return "GrupoDeJogos.brasil";
    case GrupoDeJogos::internacional: return "GrupoDeJogos.internacional";
    case GrupoDeJogos::feminino: return "GrupoDeJogos.feminino";
    case GrupoDeJogos::base: return "GrupoDeJogos.base";
  }
  return "GrupoDeJogos.internacional";
}

Jogo Jogo::fromJson(const EncodableValue& value, core::DateTime now) {
  if (!value.is<EncodableMap>()) throw core::FormatError("A game is not an object");
  auto text = [&](const char* key) -> std::optional<std::string> {
    const EncodableValue* v = presentJsonMember(value, key);
    return v ? std::optional<std::string>(jsonTextForm(*v)) : std::nullopt;
  };
  auto integer = [&](const char* key) { return agendaInteger(presentJsonMember(value, key)); };
  Jogo g;
  g.fixtureId = integer("fixture_id").value_or(0);
  g.leagueId = integer("league_id").value_or(0);
  g.leagueName = text("league_name").value_or("");
  g.leagueLogo = text("league_logo");
  g.leagueCountry = text("league_country").value_or("");
  g.leagueRound = text("league_round").value_or("");
  const auto kickoff = text("kickoff_at");
  // A missing or unparsable kickoff becomes the caller's now, so the field always holds a time.
  g.kickoff = (kickoff ? core::tryParseDateTime(*kickoff) : std::nullopt).value_or(now);
  g.status = text("status").value_or("scheduled");
  // Stays optional, like the team ids and scores, so an unknown value remains distinct from a real
  // 0.
  g.elapsed = integer("elapsed");
  g.homeTeamId = integer("home_team_id");
  g.homeTeamName = text("home_team_name").value_or("");
  g.homeTeamLogo = text("home_team_logo");
  g.awayTeamId = integer("away_team_id");
  g.awayTeamName = text("away_team_name").value_or("");
  g.awayTeamLogo = text("away_team_logo");
  g.homeScore = integer("home_score");
  g.awayScore = integer("away_score");
  return g;
}

// The first match wins, so the order matters: a women's youth competition lands in base, and a
// Brazilian women's league in feminino rather than brasil.
GrupoDeJogos Jogo::grupo(const BrazilianTeamIds& brazilianTeams) const {
  if (isYouthCompetition(leagueName)) return GrupoDeJogos::base;
  if (isWomenCompetition(leagueName)) return GrupoDeJogos::feminino;
  if (isBrazilianCountry(leagueCountry)) return GrupoDeJogos::brasil;
  auto known = [&](const std::optional<std::int64_t>& id) {
    return id && std::find(brazilianTeams.begin(), brazilianTeams.end(), *id) != brazilianTeams.end();
  };
  // For these leagues one known team, home or away, is enough. League 13 with a listed home team
  // gives brasil; the same team in league 12 falls through to internacional unless the country
  // already matched.
  if (isBrazilByTeamLeague(leagueId) && (known(homeTeamId) || known(awayTeamId))) return GrupoDeJogos::brasil;
  return GrupoDeJogos::internacional;
}

}  // namespace narvo::catalogue_data
