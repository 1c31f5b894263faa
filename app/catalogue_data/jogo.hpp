#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/errors/date_time.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue_data {

enum class GrupoDeJogos { brasil, internacional, feminino, base };
// "GrupoDeJogos.brasil", ...
std::string toString(GrupoDeJogos grupo);

// Oldest first.
using BrazilianTeamIds = std::vector<std::int64_t>;

// One game; immutable.
struct Jogo {
  std::int64_t fixtureId = 0;
  std::int64_t leagueId = 0;
  std::string leagueName;
  std::optional<std::string> leagueLogo;
  std::string leagueCountry;
  std::string leagueRound;
  core::DateTime kickoff;
  std::string status = "scheduled";
  std::optional<std::int64_t> elapsed;
  std::optional<std::int64_t> homeTeamId;
  std::string homeTeamName;
  std::optional<std::string> homeTeamLogo;
  std::optional<std::int64_t> awayTeamId;
  std::string awayTeamName;
  std::optional<std::string> awayTeamLogo;
  std::optional<std::int64_t> homeScore;
  std::optional<std::int64_t> awayScore;

  // One JSON object; a game without a readable "kickoff_at" kicks off at now. Throws FormatError
  // when the value is no object.
  static Jogo fromJson(const engine::EncodableValue& value, core::DateTime now);
  bool isValid() const noexcept { return fixtureId != 0; }
  bool isScheduled() const noexcept { return status == "scheduled"; }
  bool isLive() const noexcept { return status == "live"; }
  bool isFinished() const noexcept { return status == "finished"; }
  GrupoDeJogos grupo(const BrazilianTeamIds& brazilianTeams) const;
};

}  // namespace narvo::catalogue_data
