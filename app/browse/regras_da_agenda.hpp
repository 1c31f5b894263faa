#pragma once
// What the sports agenda page shows, headless: the UTC-3 day labels and clock line, the status
// badge and the emphasis of team lines, the competition list's entries and the sections. Every
// date and time reads the UTC-3 wall clock (catalogue_data::brasiliaNow), never the machine's zone.
// Main loop unless a function says otherwise.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue_data/agenda_de_jogos.hpp"
#include "app/catalogue_data/jogo.hpp"
#include "app/core/errors/date_time.hpp"

namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::browse {

using catalogue_data::GrupoDeJogos;
using catalogue_data::Jogo;

inline constexpr GrupoDeJogos kGruposDeJogos[] = {GrupoDeJogos::brasil, GrupoDeJogos::internacional,
                                                   GrupoDeJogos::feminino, GrupoDeJogos::base};

// The fields of a moment on the UTC-3 wall clock (agora and the results are UTC instants).
struct DataDaAgenda {
  int ano = 0;
  unsigned mes = 0, dia = 0, hora = 0, minuto = 0;
  unsigned diaDaSemana = 0;  // 0 Monday … 6 Sunday
};
DataDaAgenda dataDaAgenda(core::DateTime instante);
// "HH:MM" on the UTC-3 clock.
std::string horaDaAgenda(core::DateTime instante);
// Whole UTC-3 calendar days from agora's date to the kick-off's date (negative before).
int diasAte(core::DateTime kickoff, core::DateTime agora);

// Today, tomorrow, else the short "day/month" date with two-digit fields. Without a message set
// the built-in Portuguese texts.
std::string agendaDayLabel(const l10n::AppLocalizations* textos, core::DateTime kickoff, core::DateTime agora);
// The weekday, the short date and the time of agora on the UTC-3 clock in one line.
std::string agendaClockLine(const l10n::AppLocalizations* textos, core::DateTime agora);
std::string legendaDoGrupo(const l10n::AppLocalizations* textos, GrupoDeJogos grupo);

enum class EstiloDoSelo { aoVivo, encerrado, emBreve, horario, outro };
struct SeloDoJogo {
  std::string texto;
  EstiloDoSelo estilo = EstiloDoSelo::outro;
  bool operator==(const SeloDoJogo&) const = default;
};
// A scheduled game from 10 minutes before to 30 minutes after its kick-off (whole minutes,
// truncated) is starting soon.
SeloDoJogo gameStatusBadge(const l10n::AppLocalizations* textos, const Jogo& jogo, core::DateTime agora);
// Both scores known and the game is not scheduled.
bool placarVisivel(const Jogo& jogo);
// Dimmed only when the scores show, the game is not live and that side is not ahead.
bool linhaEnfatizada(const Jogo& jogo, bool mandante);

struct CompetitionEntry {
  std::int64_t leagueId = 0;
  std::string name;
  std::optional<std::string> logo;
  std::size_t games = 0;
};

enum class TipoDaSecao { aoVivo, dia, outros };
struct SecaoDaAgenda {
  TipoDaSecao tipo = TipoDaSecao::dia;
  std::string titulo;
  std::vector<Jogo> jogos;
};

}  // namespace narvo::browse
