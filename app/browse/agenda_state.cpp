/*
 * Keeps the agenda's sorted games, each one's group and the two filters, and derives the page's
 * lists from them on demand. Applying games rebuilds the group map, after which the queries narrow
 * step by step: the group's games, then the chosen competition, then the sections. Nothing derived
 * is cached, so a filter change shows in the next query.
 */
#include "app/browse/agenda_state.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

void AgendaState::applyGames(std::vector<Jogo> jogos, bool chooseGroup, const catalogue_data::BrazilianTeamIds& brasileiros) {
  std::stable_sort(jogos.begin(), jogos.end(), catalogue_data::compareGamesByKickoff);
  jogos_ = std::move(jogos);
  grupoDe_.clear();
  // The group is worked out once per fixture here, as it depends on the club ids passed in, which
  // are not kept.
  for (const Jogo& j : jogos_) grupoDe_[j.fixtureId] = j.grupo(brasileiros);
  if (chooseGroup) {
    // Stays the choice when no group has games.
    grupo_ = GrupoDeJogos::brasil;
    for (GrupoDeJogos g : kGruposDeJogos) {
      if (groupCount(g) > 0) {
        grupo_ = g;
        break;
      }
    }
  }
  // Checked after the group is settled, because the filter must match a game in the group now
  // selected. Otherwise the page would show an empty list.
  if (competicao_) {
    const bool tem = std::ranges::any_of(jogos_, [&](const Jogo& j) { return groupOf(j) == grupo_ && j.leagueId == *competicao_; });
    if (!tem) competicao_.reset();
  }
}

void AgendaState::selectGroup(GrupoDeJogos grupo) {
  grupo_ = grupo;
  competicao_.reset();
}

void AgendaState::tapCompetition(std::int64_t leagueId) {
  if (competicao_ == leagueId)
    competicao_.reset();
  else
    competicao_ = leagueId;
}

GrupoDeJogos AgendaState::groupOf(const Jogo& jogo) const {
  auto it = grupoDe_.find(jogo.fixtureId);
  // A fixture that was not in the last applied list counts as international.
  return it == grupoDe_.end() ? GrupoDeJogos::internacional : it->second;
}

std::size_t AgendaState::groupCount(GrupoDeJogos grupo) const {
  return std::size_t(std::ranges::count_if(jogos_, [&](const Jogo& j) { return groupOf(j) == grupo; }));
}

std::vector<GrupoDeJogos> AgendaState::shownGroups() const {
  std::vector<GrupoDeJogos> out;
  for (GrupoDeJogos g : kGruposDeJogos)
    if (g == grupo_ || groupCount(g) > 0) out.push_back(g);
  return out;
}

std::vector<Jogo> AgendaState::gamesOfGroup() const {
  std::vector<Jogo> out;
  for (const Jogo& j : jogos_)
    if (groupOf(j) == grupo_) out.push_back(j);
  return out;
}

std::vector<Jogo> AgendaState::visibleGames() const {
  std::vector<Jogo> out = gamesOfGroup();
  if (competicao_) std::erase_if(out, [&](const Jogo& j) { return j.leagueId != *competicao_; });
  return out;
}

std::vector<CompetitionEntry> AgendaState::competitions() const {
  std::vector<CompetitionEntry> out;
  // Maps a league to its position in the output. Games from leagues 5, 8, 5 give positions 0 and
  // 1, and counts of 2 and 1. The name and logo come from the league's first game.
  std::map<std::int64_t, std::size_t> lugar;
  for (const Jogo& j : gamesOfGroup()) {
    auto [it, novo] = lugar.try_emplace(j.leagueId, out.size());
    if (novo) out.push_back({j.leagueId, j.leagueName, j.leagueLogo, 0});
    ++out[it->second].games;
  }
  std::stable_sort(out.begin(), out.end(), [](const CompetitionEntry& a, const CompetitionEntry& b) {
    const int pa = catalogue_data::leaguePriority(a.leagueId), pb = catalogue_data::leaguePriority(b.leagueId);
    if (pa != pb) return pa < pb;
    if (a.games != b.games) return a.games > b.games;
    return a.name < b.name;
  });
  return out;
}

std::vector<SecaoDaAgenda> AgendaState::sections(const l10n::AppLocalizations* t, core::DateTime agora) const {
  std::vector<SecaoDaAgenda> out;
  SecaoDaAgenda aoVivo{TipoDaSecao::aoVivo, l10n::localizedOr(t, &l10n::GeneratedMessages::liveBadge, "AO VIVO"), {}};
  SecaoDaAgenda outros{TipoDaSecao::outros, l10n::localizedOr(t, &l10n::GeneratedMessages::finishedMatchesHeader, "ENCERRADOS"), {}};
  std::vector<SecaoDaAgenda> dias;
  for (const Jogo& j : visibleGames()) {
    if (j.isLive()) {
      aoVivo.jogos.push_back(j);
    } else if (j.isScheduled()) {
      // Scheduled games are grouped by the label's text, so games with equal labels share a
      // section. As the games are sorted by kick-off, the sections follow the order in which
      // labels first appear.
      const std::string rotulo = agendaDayLabel(t, j.kickoff, agora);
      auto it = std::ranges::find_if(dias, [&](const SecaoDaAgenda& s) { return s.titulo == rotulo; });
      if (it == dias.end()) {
        dias.push_back({TipoDaSecao::dia, rotulo, {}});
        // Taken again after the push, which may have moved the vector's storage.
        it = dias.end() - 1;
      }
      it->jogos.push_back(j);
    } else {
      outros.jogos.push_back(j);
    }
  }
  // The list arrives earliest first, so these games are sorted again to put the latest on top.
  // Equal kick-offs keep their earlier order.
  std::stable_sort(outros.jogos.begin(), outros.jogos.end(),
                   [](const Jogo& a, const Jogo& b) { return a.kickoff > b.kickoff; });
  if (!aoVivo.jogos.empty()) out.push_back(std::move(aoVivo));
  for (auto& d : dias) out.push_back(std::move(d));
  if (!outros.jogos.empty()) out.push_back(std::move(outros));
  return out;
}

}  // namespace narvo::browse
