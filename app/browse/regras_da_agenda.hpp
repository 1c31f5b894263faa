#pragma once
// What the sports agenda page shows, headless: the UTC-3 day labels and clock line, the status
// badge and the emphasis of team lines, and the page's state (the sorted games, their groups,
// the group and competition filters, the competition list and the sections). Every date and time
// reads the UTC-3 wall clock (catalogue_data::brasiliaNow), never the machine's zone.
// Main loop unless a function says otherwise.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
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

// The page's games and filters (AgendaDeJogosScreen's state without its widgets).
class EstadoDaAgenda {
 public:
  // Sorts (kick-off, then league priority), groups with the remembered Brazilian clubs, picks
  // the first group with games when chooseGroup, and drops a competition filter the group no
  // longer has.
  void applyGames(std::vector<Jogo> jogos, bool chooseGroup, const catalogue_data::BrazilianTeamIds& brasileiros);
  // Selects the group and clears the competition filter.
  void selecionarGrupo(GrupoDeJogos grupo);
  // A tap on a competition chip: the selected one clears the filter, another selects it.
  void tocarCompeticao(std::int64_t leagueId);

  const std::vector<Jogo>& games() const { return jogos_; }
  GrupoDeJogos grupoDe(const Jogo& jogo) const;
  GrupoDeJogos selectedGroup() const { return grupo_; }
  std::optional<std::int64_t> selectedCompetition() const { return competicao_; }
  std::size_t contagemDoGrupo(GrupoDeJogos grupo) const;
  // The groups with games, and the selected one, in chip order.
  std::vector<GrupoDeJogos> gruposMostrados() const;
  std::vector<Jogo> gamesOfGroup() const;
  std::vector<Jogo> visibleGames() const;
  // Of the group's games (not the competition filter): priority, then most games, then name.
  std::vector<CompetitionEntry> competitions() const;
  // Live, then one per day label of the scheduled games in first-seen order, then the others
  // newest kick-off first.
  std::vector<SecaoDaAgenda> secoes(const l10n::AppLocalizations* textos, core::DateTime agora) const;

  bool loading = true;
  bool failed = false;

 private:
  std::vector<Jogo> jogos_;
  std::unordered_map<std::int64_t, GrupoDeJogos> grupoDe_;
  GrupoDeJogos grupo_ = GrupoDeJogos::brasil;
  std::optional<std::int64_t> competicao_;
};

}  // namespace narvo::browse
