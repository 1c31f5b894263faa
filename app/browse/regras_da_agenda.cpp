/*
 * Builds the agenda's texts and badges from UTC instants read on a fixed UTC-3 clock. dataDaAgenda
 * splits an instant into fields that the hour, date and clock-line functions format, while diasAte
 * compares calendar days to choose between today, tomorrow and a date. gameStatusBadge and
 * linhaEnfatizada work from the game's state instead. A null message set selects the Portuguese
 * fallbacks throughout.
 */
#include "app/browse/regras_da_agenda.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/catalogue_data/jogo.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using namespace std::chrono_literals;

namespace {

// A fixed offset, so neither the machine's zone nor daylight saving moves a game to another day.
constexpr auto kFusoDaAgenda = -3h;

std::string doisDigitos(unsigned v) {
  char s[8];
  // The modulo keeps the output at two digits, well inside the buffer.
  std::snprintf(s, sizeof s, "%02u", v % 100);
  return s;
}

std::chrono::sys_days diaDaAgenda(core::DateTime instante) {
  // The shift must come before the floor: 02:30 UTC on the 10th becomes 23:30 on the 9th, and so
  // belongs to the 9th.
  return std::chrono::floor<std::chrono::days>(instante + kFusoDaAgenda);
}

std::string dataCurta(const l10n::AppLocalizations* t, const DataDaAgenda& d) {
  const std::string dia = doisDigitos(d.dia), mes = doisDigitos(d.mes);
  // The message takes the month first, while the fallback writes the day first.
  return l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.dayMonthDate(mes, dia); }, dia + "/" + mes);
}

}  // namespace

DataDaAgenda dataDaAgenda(core::DateTime instante) {
  const auto local = instante + kFusoDaAgenda;
  const auto dia = std::chrono::floor<std::chrono::days>(local);
  const std::chrono::year_month_day ymd{dia};
  // The time since that day's midnight, cut to whole minutes; floor keeps it non-negative, which
  // the unsigned fields rely on.
  const std::chrono::hh_mm_ss hms{std::chrono::floor<std::chrono::minutes>(local - dia)};
  DataDaAgenda d;
  d.ano = int(ymd.year());
  d.mes = unsigned(ymd.month());
  d.dia = unsigned(ymd.day());
  d.hora = unsigned(hms.hours().count());
  d.minuto = unsigned(hms.minutes().count());
  // The ISO encoding runs from 1 for Monday to 7 for Sunday; one less indexes the weekday tables
  // in agendaClockLine.
  d.diaDaSemana = std::chrono::weekday{dia}.iso_encoding() - 1;
  return d;
}

std::string horaDaAgenda(core::DateTime instante) {
  const DataDaAgenda d = dataDaAgenda(instante);
  return doisDigitos(d.hora) + ":" + doisDigitos(d.minuto);
}

int diasAte(core::DateTime kickoff, core::DateTime agora) {
  // Counts dates, not 24-hour spans: from 23:30 to a kick-off at 00:30 is 1, although only an hour
  // apart.
  return int((diaDaAgenda(kickoff) - diaDaAgenda(agora)).count());
}

std::string agendaDayLabel(const l10n::AppLocalizations* t, core::DateTime kickoff, core::DateTime agora) {
  const int d = diasAte(kickoff, agora);
  if (d == 0) return l10n::localizedOr(t, &l10n::GeneratedMessages::matchDayToday, "HOJE");
  if (d == 1) return l10n::localizedOr(t, &l10n::GeneratedMessages::matchDayTomorrow, "AMANHÃ");
  // Past days land here too, since a negative count matches neither label.
  return dataCurta(t, dataDaAgenda(kickoff));
}

std::string agendaClockLine(const l10n::AppLocalizations* t, core::DateTime agora) {
  static constexpr const char* kChaves[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  static constexpr const char* kNomes[] = {"Seg", "Ter", "Qua", "Qui", "Sex", "Sáb", "Dom"};
  const DataDaAgenda d = dataDaAgenda(agora);
  const std::string data = dataCurta(t, d), hora = horaDaAgenda(agora);
  if (!t) return std::string(kNomes[d.diaDaSemana]) + ", " + data + " · " + hora + " (horário de Brasília)";
  // The weekday goes in as a key such as "mon" and comes back translated, so kChaves and kNomes
  // must keep the same Monday-first order.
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

// The order of the tests decides: live, finished, scheduled, and whatever remains gets the last
// badge.
SeloDoJogo gameStatusBadge(const l10n::AppLocalizations* t, const Jogo& jogo, core::DateTime agora) {
  if (jogo.isLive()) {
    // With a known minute of 67 the fallback text is 67'; a live game without one gets the plain
    // live badge.
    if (jogo.elapsed) return {l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.matchMinute(std::to_string(*jogo.elapsed)); }, std::to_string(*jogo.elapsed) + "'"),
                              EstiloDoSelo::aoVivo};
    return {l10n::localizedOr(t, &l10n::GeneratedMessages::liveBadge, "AO VIVO"), EstiloDoSelo::aoVivo};
  }
  if (jogo.isFinished()) return {l10n::localizedOr(t, &l10n::GeneratedMessages::matchStatusFullTime, "FIM"), EstiloDoSelo::encerrado};
  if (jogo.isScheduled()) {
    // Positive before the kick-off and negative after it, truncated towards zero.
    const auto minutos = std::chrono::duration_cast<std::chrono::minutes>(jogo.kickoff - agora).count();
    // Covers 30 minutes before the kick-off to 10 after: 30 min 59 s ahead truncates to 30 and is
    // still soon, while 31 min shows the hour.
    if (minutos >= -10 && minutos <= 30) return {l10n::localizedOr(t, &l10n::GeneratedMessages::matchStatusSoon, "EM BREVE"), EstiloDoSelo::emBreve};
    return {horaDaAgenda(jogo.kickoff), EstiloDoSelo::horario};
  }
  return {l10n::localizedOr(t, &l10n::GeneratedMessages::matchStatusPostponed, "ADIADO"), EstiloDoSelo::outro};
}

bool placarVisivel(const Jogo& jogo) { return jogo.homeScore && jogo.awayScore && !jogo.isScheduled(); }

bool linhaEnfatizada(const Jogo& jogo, bool mandante) {
  // This exit also guards the dereferences below, since placarVisivel is true only with both
  // scores present.
  if (!placarVisivel(jogo) || jogo.isLive()) return true;
  const auto meu = mandante ? *jogo.homeScore : *jogo.awayScore;
  const auto outro = mandante ? *jogo.awayScore : *jogo.homeScore;
  // In a 1-1 draw neither side is ahead, so both lines come out dimmed.
  return meu > outro;
}

}  // namespace narvo::browse
