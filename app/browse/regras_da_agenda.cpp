#include "app/browse/regras_da_agenda.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "app/catalogue_data/jogo.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using namespace std::chrono_literals;

namespace {

constexpr auto kFusoDaAgenda = -3h;

std::string doisDigitos(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02u", v % 100);
  return s;
}

std::chrono::sys_days diaDaAgenda(core::DateTime instante) {
  return std::chrono::floor<std::chrono::days>(instante + kFusoDaAgenda);
}

std::string dataCurta(const l10n::AppLocalizations* t, const DataDaAgenda& d) {
  const std::string dia = doisDigitos(d.dia), mes = doisDigitos(d.mes);
  return l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.dayMonthDate(mes, dia); }, dia + "/" + mes);
}

}  // namespace

DataDaAgenda dataDaAgenda(core::DateTime instante) {
  const auto local = instante + kFusoDaAgenda;
  const auto dia = std::chrono::floor<std::chrono::days>(local);
  const std::chrono::year_month_day ymd{dia};
  const std::chrono::hh_mm_ss hms{std::chrono::floor<std::chrono::minutes>(local - dia)};
  DataDaAgenda d;
  d.ano = int(ymd.year());
  d.mes = unsigned(ymd.month());
  d.dia = unsigned(ymd.day());
  d.hora = unsigned(hms.hours().count());
  d.minuto = unsigned(hms.minutes().count());
  d.diaDaSemana = std::chrono::weekday{dia}.iso_encoding() - 1;
  return d;
}

std::string horaDaAgenda(core::DateTime instante) {
  const DataDaAgenda d = dataDaAgenda(instante);
  return doisDigitos(d.hora) + ":" + doisDigitos(d.minuto);
}

int diasAte(core::DateTime kickoff, core::DateTime agora) {
  return int((diaDaAgenda(kickoff) - diaDaAgenda(agora)).count());
}

std::string agendaDayLabel(const l10n::AppLocalizations* t, core::DateTime kickoff, core::DateTime agora) {
  const int d = diasAte(kickoff, agora);
  if (d == 0) return l10n::localizedOr(t, &l10n::GeneratedMessages::matchDayToday, "HOJE");
  if (d == 1) return l10n::localizedOr(t, &l10n::GeneratedMessages::matchDayTomorrow, "AMANHÃ");
  return dataCurta(t, dataDaAgenda(kickoff));
}

std::string agendaClockLine(const l10n::AppLocalizations* t, core::DateTime agora) {
  static constexpr const char* kChaves[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  static constexpr const char* kNomes[] = {"Seg", "Ter", "Qua", "Qui", "Sex", "Sáb", "Dom"};
  const DataDaAgenda d = dataDaAgenda(agora);
  const std::string data = dataCurta(t, d), hora = horaDaAgenda(agora);
  if (!t) return std::string(kNomes[d.diaDaSemana]) + ", " + data + " · " + hora + " (horário de Brasília)";
  return t->matchKickoffBrasilia(t->weekdayShort(kChaves[d.diaDaSemana]), data, hora);
}

std::string legendaDoGrupo(const l10n::AppLocalizations* t, GrupoDeJogos grupo) {
  switch (grupo) {
    case GrupoDeJogos::brasil: return l10n::localizedOr(t, &l10n::GeneratedMessages::gameGroupBrazil, "Brasil");
    case GrupoDeJogos::internacional: return l10n::localizedOr(t, &l10n::GeneratedMessages::gameGroupInternational, "Internacional");
    case GrupoDeJogos::feminino: return l10n::localizedOr(t, &l10n::GeneratedMessages::gameGroupWomen, "Feminino");
    case GrupoDeJogos::base: return l10n::localizedOr(t, &l10n::GeneratedMessages::gameGroupYouth, "Base");
  }
  return {};
}

SeloDoJogo gameStatusBadge(const l10n::AppLocalizations* t, const Jogo& jogo, core::DateTime agora) {
  if (jogo.isLive()) {
    if (jogo.elapsed) return {l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.matchMinute(std::to_string(*jogo.elapsed)); }, std::to_string(*jogo.elapsed) + "'"),
                              EstiloDoSelo::aoVivo};
    return {l10n::localizedOr(t, &l10n::GeneratedMessages::liveBadge, "AO VIVO"), EstiloDoSelo::aoVivo};
  }
  if (jogo.isFinished()) return {l10n::localizedOr(t, &l10n::GeneratedMessages::matchStatusFullTime, "FIM"), EstiloDoSelo::encerrado};
  if (jogo.isScheduled()) {
    const auto minutos = std::chrono::duration_cast<std::chrono::minutes>(jogo.kickoff - agora).count();
    if (minutos >= -10 && minutos <= 30) return {l10n::localizedOr(t, &l10n::GeneratedMessages::matchStatusSoon, "EM BREVE"), EstiloDoSelo::emBreve};
    return {horaDaAgenda(jogo.kickoff), EstiloDoSelo::horario};
  }
  return {l10n::localizedOr(t, &l10n::GeneratedMessages::matchStatusPostponed, "ADIADO"), EstiloDoSelo::outro};
}

bool placarVisivel(const Jogo& jogo) { return jogo.homeScore && jogo.awayScore && !jogo.isScheduled(); }

bool linhaEnfatizada(const Jogo& jogo, bool mandante) {
  if (!placarVisivel(jogo) || jogo.isLive()) return true;
  const auto meu = mandante ? *jogo.homeScore : *jogo.awayScore;
  const auto outro = mandante ? *jogo.awayScore : *jogo.homeScore;
  return meu > outro;
}

// ---- EstadoDaAgenda -----------------------------------------------------------------------------

void EstadoDaAgenda::applyGames(std::vector<Jogo> jogos, bool chooseGroup, const catalogue_data::BrazilianTeamIds& brasileiros) {
  std::stable_sort(jogos.begin(), jogos.end(), catalogue_data::compareGamesByKickoff);
  jogos_ = std::move(jogos);
  grupoDe_.clear();
  for (const Jogo& j : jogos_) grupoDe_[j.fixtureId] = j.grupo(brasileiros);
  if (chooseGroup) {
    grupo_ = GrupoDeJogos::brasil;
    for (GrupoDeJogos g : kGruposDeJogos) {
      if (contagemDoGrupo(g) > 0) {
        grupo_ = g;
        break;
      }
    }
  }
  if (competicao_) {
    const bool tem = std::ranges::any_of(jogos_, [&](const Jogo& j) { return grupoDe(j) == grupo_ && j.leagueId == *competicao_; });
    if (!tem) competicao_.reset();
  }
}

void EstadoDaAgenda::selecionarGrupo(GrupoDeJogos grupo) {
  grupo_ = grupo;
  competicao_.reset();
}

void EstadoDaAgenda::tocarCompeticao(std::int64_t leagueId) {
  if (competicao_ == leagueId)
    competicao_.reset();
  else
    competicao_ = leagueId;
}

GrupoDeJogos EstadoDaAgenda::grupoDe(const Jogo& jogo) const {
  auto it = grupoDe_.find(jogo.fixtureId);
  return it == grupoDe_.end() ? GrupoDeJogos::internacional : it->second;
}

std::size_t EstadoDaAgenda::contagemDoGrupo(GrupoDeJogos grupo) const {
  return std::size_t(std::ranges::count_if(jogos_, [&](const Jogo& j) { return grupoDe(j) == grupo; }));
}

std::vector<GrupoDeJogos> EstadoDaAgenda::gruposMostrados() const {
  std::vector<GrupoDeJogos> out;
  for (GrupoDeJogos g : kGruposDeJogos)
    if (g == grupo_ || contagemDoGrupo(g) > 0) out.push_back(g);
  return out;
}

std::vector<Jogo> EstadoDaAgenda::gamesOfGroup() const {
  std::vector<Jogo> out;
  for (const Jogo& j : jogos_)
    if (grupoDe(j) == grupo_) out.push_back(j);
  return out;
}

std::vector<Jogo> EstadoDaAgenda::visibleGames() const {
  std::vector<Jogo> out = gamesOfGroup();
  if (competicao_) std::erase_if(out, [&](const Jogo& j) { return j.leagueId != *competicao_; });
  return out;
}

std::vector<CompetitionEntry> EstadoDaAgenda::competitions() const {
  std::vector<CompetitionEntry> out;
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

std::vector<SecaoDaAgenda> EstadoDaAgenda::secoes(const l10n::AppLocalizations* t, core::DateTime agora) const {
  std::vector<SecaoDaAgenda> out;
  SecaoDaAgenda aoVivo{TipoDaSecao::aoVivo, l10n::localizedOr(t, &l10n::GeneratedMessages::liveBadge, "AO VIVO"), {}};
  SecaoDaAgenda outros{TipoDaSecao::outros, l10n::localizedOr(t, &l10n::GeneratedMessages::finishedMatchesHeader, "ENCERRADOS"), {}};
  std::vector<SecaoDaAgenda> dias;
  for (const Jogo& j : visibleGames()) {
    if (j.isLive()) {
      aoVivo.jogos.push_back(j);
    } else if (j.isScheduled()) {
      const std::string rotulo = agendaDayLabel(t, j.kickoff, agora);
      auto it = std::ranges::find_if(dias, [&](const SecaoDaAgenda& s) { return s.titulo == rotulo; });
      if (it == dias.end()) {
        dias.push_back({TipoDaSecao::dia, rotulo, {}});
        it = dias.end() - 1;
      }
      it->jogos.push_back(j);
    } else {
      outros.jogos.push_back(j);
    }
  }
  std::stable_sort(outros.jogos.begin(), outros.jogos.end(),
                   [](const Jogo& a, const Jogo& b) { return a.kickoff > b.kickoff; });
  if (!aoVivo.jogos.empty()) out.push_back(std::move(aoVivo));
  for (auto& d : dias) out.push_back(std::move(d));
  if (!outros.jogos.empty()) out.push_back(std::move(outros));
  return out;
}

}  // namespace narvo::browse
