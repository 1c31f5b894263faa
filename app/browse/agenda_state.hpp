#pragma once
// The sports agenda page's games and filters, headless. Main loop.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/browse/regras_da_agenda.hpp"
#include "app/core/errors/date_time.hpp"

namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::browse {

// The page's games and filters (AgendaDeJogosScreen's state without its widgets).
class AgendaState {
 public:
  // Sorts (kick-off, then league priority), groups with the remembered Brazilian clubs, picks
  // the first group with games when chooseGroup, and drops a competition filter the group no
  // longer has.
  void applyGames(std::vector<Jogo> jogos, bool chooseGroup, const catalogue_data::BrazilianTeamIds& brasileiros);
  // Selects the group and clears the competition filter.
  void selectGroup(GrupoDeJogos grupo);
  // A tap on a competition chip: the selected one clears the filter, another selects it.
  void tapCompetition(std::int64_t leagueId);

  const std::vector<Jogo>& games() const { return jogos_; }
  GrupoDeJogos groupOf(const Jogo& jogo) const;
  GrupoDeJogos selectedGroup() const { return grupo_; }
  std::optional<std::int64_t> selectedCompetition() const { return competicao_; }
  std::size_t groupCount(GrupoDeJogos grupo) const;
  // The groups with games, and the selected one, in chip order.
  std::vector<GrupoDeJogos> shownGroups() const;
  std::vector<Jogo> gamesOfGroup() const;
  std::vector<Jogo> visibleGames() const;
  // Of the group's games (not the competition filter): priority, then most games, then name.
  std::vector<CompetitionEntry> competitions() const;
  // Live, then one per day label of the scheduled games in first-seen order, then the others
  // newest kick-off first.
  std::vector<SecaoDaAgenda> sections(const l10n::AppLocalizations* textos, core::DateTime agora) const;

  bool loading = true;
  bool failed = false;

 private:
  std::vector<Jogo> jogos_;
  std::unordered_map<std::int64_t, GrupoDeJogos> grupoDe_;
  GrupoDeJogos grupo_ = GrupoDeJogos::brasil;
  std::optional<std::int64_t> competicao_;
};

}  // namespace narvo::browse
