// The sports agenda page's rules and loading: the UTC-3 clock with the machine's zone pinned
// elsewhere, day labels and the clock line, the status badges, the emphasis of team lines, the
// group and competition filters, the sections, and the loader against a scripted "/games" on
// 127.0.0.1 through the real AgendaDeJogos, preferences and a FakeClock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/browse/agenda_loader.hpp"
#include "app/catalogue_data/jogo.hpp"
#include "app/browse/agenda_state.hpp"
#include "app/browse/regras_da_agenda.hpp"
#include "app/l10n/app_localizations.hpp"
#include "tests/app/core/api/api_test_support.hpp"
#include "tests/support/main_loop.hpp"

namespace narvo::browse {
namespace {

using namespace std::chrono_literals;
using narvo::test::ScriptedReply;

// Checks the agenda at three depths: free functions given a fixed present, an AgendaState fed
// lists of games, and an AgendaLoader that asks a scripted server. Partida describes a game once;
// jogo turns it into the value the first two take, and corpo writes it as the JSON reply for the
// third. Instants are written in UTC while the expected days and hours are UTC-3, three hours
// earlier. A loader test must wait for the work to finish before it reads the state. The parse
// result is dereferenced unchecked, so each literal must be a valid ISO time.
core::DateTime at(const char* iso) { return *core::tryParseDateTime(iso); }

// Far from UTC-3, so a rule that read the machine's zone would show other days and hours.
class ZonaFixada {
 public:
  // Tokyo is UTC+9, twelve hours from the agenda clock: 01:30Z is 10:30 on the 15th there and
  // 22:30 on the 14th in the agenda. tzset makes the C library take up the new TZ.
  ZonaFixada() {
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
  }
  // Runs when the test's scope ends, also after an early return from an ASSERT, and leaves the
  // process zone at UTC.
  ~ZonaFixada() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

l10n::AppLocalizationsPtr portugues() { return l10n::lookupAppLocalizations(l10n::AppLocale("pt", "BR")); }

// The defaults make a scheduled game of the brasil group, so a case names only what differs.
// Designated initialisers must follow the declaration order, so moving a field breaks the cases
// below.
struct Partida {
  std::int64_t id = 1;
  std::int64_t liga = 71;
  const char* nomeDaLiga = "Serie A";
  const char* pais = "Brazil";
  const char* kickoff = "2026-12-15T18:00:00Z";
  const char* status = "scheduled";
  // Empty means no score or minute at all, which the rules tell apart from 0.
  std::optional<std::int64_t> casa, fora, minuto;
};

Jogo jogo(const Partida& p) {
  Jogo j;
  j.fixtureId = p.id;
  j.leagueId = p.liga;
  j.leagueName = p.nomeDaLiga;
  j.leagueCountry = p.pais;
  j.kickoff = at(p.kickoff);
  j.status = p.status;
  j.homeScore = p.casa;
  j.awayScore = p.fora;
  j.elapsed = p.minuto;
  j.homeTeamName = "Casa " + std::to_string(p.id);
  j.awayTeamName = "Fora " + std::to_string(p.id);
  return j;
}

// Keeps the order of the list, so one comparison checks both which games were chosen and how they
// were sorted.
std::vector<std::int64_t> ids(const std::vector<Jogo>& jogos) {
  std::vector<std::int64_t> out;
  for (const Jogo& j : jogos) out.push_back(j.fixtureId);
  return out;
}

TEST(AgendaClock, ReadsUtcMinus3AcrossMidnightWhateverTheMachineZone) {
  ZonaFixada zona;
  const DataDaAgenda d = dataDaAgenda(at("2026-12-15T01:30:00Z"));
  EXPECT_EQ(d.dia, 14u);
  EXPECT_EQ(d.mes, 12u);
  EXPECT_EQ(horaDaAgenda(at("2026-12-15T01:30:00Z")), "22:30");
  EXPECT_EQ(d.diaDaSemana, 0u);  // Monday 14 December
  // 23:50 on the agenda clock; a game at 00:10 the next day is tomorrow.
  const auto agora = at("2026-12-15T02:50:00Z");
  // Counts calendar days on the agenda clock, not spans of 24 hours: 03:10Z is only 20 minutes
  // ahead but falls at 00:10 on the 15th, so it gives 1, while 02:59Z is 23:59 on the 14th and
  // gives 0.
  EXPECT_EQ(diasAte(at("2026-12-15T03:10:00Z"), agora), 1);
  EXPECT_EQ(diasAte(at("2026-12-15T02:59:00Z"), agora), 0);
}

// Today and tomorrow get words and later days a date without the year, even across New Year. A
// game of today that has already kicked off, such as 09:00 against a present of 23:50, still reads
// as today.
TEST(AgendaClock, DayLabelsAndTheClockLine) {
  ZonaFixada zona;
  auto pt = portugues();
  const auto agora = at("2026-12-15T02:50:00Z");  // Mon 14/12 23:50, UTC-3
  struct Caso {
    const char* kickoff;
    const char* rotulo;
  } casos[] = {
      {"2026-12-14T12:00:00Z", "HOJE"},
      {"2026-12-15T03:10:00Z", "AMANHÃ"},
      {"2026-12-16T12:00:00Z", "16/12"},
      {"2027-01-05T12:00:00Z", "05/01"},
  };
  for (const Caso& c : casos) EXPECT_EQ(agendaDayLabel(pt.get(), at(c.kickoff), agora), c.rotulo) << c.kickoff;
  EXPECT_EQ(agendaClockLine(pt.get(), agora), "Seg, 14/12 · 23:50 (horário de Brasília)");
  EXPECT_EQ(agendaDayLabel(nullptr, at("2026-12-16T12:00:00Z"), agora), "16/12");
}

// A live or finished status decides the badge whatever the kick-off. For a scheduled game the
// distance to the present decides: 30 minutes ahead is still soon, 31 shows the hour, 9 minutes
// past is soon and 15 past shows the hour again.
TEST(AgendaBadges, StatusTable) {
  auto pt = portugues();
  const auto agora = at("2026-12-15T02:50:00Z");  // 23:50 UTC-3
  struct Caso {
    Partida p;
    SeloDoJogo selo;
  } casos[] = {
      {{.status = "live", .minuto = 67}, {"67'", EstiloDoSelo::aoVivo}},
      {{.status = "live"}, {"AO VIVO", EstiloDoSelo::aoVivo}},
      {{.status = "finished"}, {"FIM", EstiloDoSelo::encerrado}},
      {{.kickoff = "2026-12-15T03:10:00Z"}, {"EM BREVE", EstiloDoSelo::emBreve}},  // 20 min ahead, past midnight
      {{.kickoff = "2026-12-15T03:20:00Z"}, {"EM BREVE", EstiloDoSelo::emBreve}},  // 30 min
      {{.kickoff = "2026-12-15T03:21:00Z"}, {"00:21", EstiloDoSelo::horario}},
      {{.kickoff = "2026-12-15T02:41:00Z"}, {"EM BREVE", EstiloDoSelo::emBreve}},  // 9 min ago
      {{.kickoff = "2026-12-15T02:35:00Z"}, {"23:35", EstiloDoSelo::horario}},     // 15 min ago
      {{.status = "postponed"}, {"ADIADO", EstiloDoSelo::outro}},
  };
  for (const Caso& c : casos) EXPECT_EQ(gameStatusBadge(pt.get(), jogo(c.p), agora), c.selo) << c.p.kickoff << c.p.status;
}

// With a visible score a finished game stresses only the winner, so 2-1 marks the home line and
// 1-1 marks neither, while a live game stresses both. Without a visible score both lines are
// stressed, since there is no loser to dim.
TEST(AgendaBadges, EmphasisOfTeamLines) {
  struct Caso {
    Partida p;
    bool placar, casa, fora;
  } casos[] = {
      {{.status = "finished", .casa = 2, .fora = 1}, true, true, false},
      {{.status = "finished", .casa = 1, .fora = 1}, true, false, false},
      {{.status = "finished", .casa = 0, .fora = 3}, true, false, true},
      {{.status = "live", .casa = 1, .fora = 1}, true, true, true},
      {{.status = "scheduled", .casa = 0, .fora = 0}, false, true, true},  // scores of a game not yet begun
      {{.status = "finished", .casa = 2}, false, true, true},             // one score missing
  };
  for (const Caso& c : casos) {
    const Jogo j = jogo(c.p);
    EXPECT_EQ(placarVisivel(j), c.placar) << c.p.status;
    EXPECT_EQ(linhaEnfatizada(j, true), c.casa) << c.p.status << " casa";
    EXPECT_EQ(linhaEnfatizada(j, false), c.fora) << c.p.status << " fora";
  }
}

// The rows are deliberately out of kick-off order. Tests below also rely on their positions: index
// 5 is game 6, the only one of league 501, and index 6 is game 7, the only one of the feminino
// group.
std::vector<Jogo> rodada() {
  return {
      jogo({.id = 1, .liga = 39, .nomeDaLiga = "Premier League", .pais = "England", .kickoff = "2026-12-15T15:00:00Z"}),
      jogo({.id = 2, .liga = 71, .kickoff = "2026-12-15T15:00:00Z"}),
      jogo({.id = 3, .liga = 140, .nomeDaLiga = "La Liga", .pais = "Spain", .kickoff = "2026-12-15T12:00:00Z"}),
      jogo({.id = 4, .liga = 500, .nomeDaLiga = "Liga B", .pais = "Peru", .kickoff = "2026-12-16T12:00:00Z"}),
      jogo({.id = 5, .liga = 500, .nomeDaLiga = "Liga B", .pais = "Peru", .kickoff = "2026-12-16T13:00:00Z"}),
      jogo({.id = 6, .liga = 501, .nomeDaLiga = "Liga A", .pais = "Peru", .kickoff = "2026-12-16T14:00:00Z"}),
      jogo({.id = 7, .liga = 502, .nomeDaLiga = "Women's League", .pais = "Spain", .kickoff = "2026-12-15T20:00:00Z"}),
  };
}

TEST(AgendaState, SortsAndOrdersCompetitionsByPriorityCountAndName) {
  AgendaState e;
  e.applyGames(rodada(), true, {});
  // Kick-off first, then league priority at the same time (71 before 39).
  EXPECT_EQ(ids(e.games()), (std::vector<std::int64_t>{3, 2, 1, 7, 4, 5, 6}));
  EXPECT_EQ(e.selectedGroup(), GrupoDeJogos::brasil);
  // competitions() covers the selected group only, so 71 and 502 are missing from the list below.
  // League 500 precedes 501 although "Liga A" sorts before "Liga B", because the number of games
  // is compared before the name.
  e.selectGroup(GrupoDeJogos::internacional);
  std::vector<std::int64_t> ligas;
  for (const auto& c : e.competitions()) ligas.push_back(c.leagueId);
  // 39 and 140 by the table; of the rest, two games before one, then the name.
  EXPECT_EQ(ligas, (std::vector<std::int64_t>{39, 140, 500, 501}));
  EXPECT_EQ(e.competitions()[2].games, 2u);
  // Counts games, not competitions: 1, 3, 4, 5 and 6 make five games in four leagues.
  EXPECT_EQ(e.groupCount(GrupoDeJogos::internacional), 5u);
  EXPECT_EQ(e.shownGroups(),
            (std::vector<GrupoDeJogos>{GrupoDeJogos::brasil, GrupoDeJogos::internacional, GrupoDeJogos::feminino}));
}

// With no brasil game in the first list the choice falls on feminino. The second list does have
// one, yet the choice stays, so a refresh does not move the user to another group.
TEST(AgendaState, TheGroupIsChosenOnlyFromTheFirstGamesApplied) {
  AgendaState e;
  std::vector<Jogo> soFemininos{rodada()[6]};
  e.applyGames(soFemininos, true, {});
  EXPECT_EQ(e.selectedGroup(), GrupoDeJogos::feminino);
  e.applyGames(rodada(), false, {});
  EXPECT_EQ(e.selectedGroup(), GrupoDeJogos::feminino);
  AgendaState vazio;
  vazio.applyGames({}, true, {});
  EXPECT_EQ(vazio.selectedGroup(), GrupoDeJogos::brasil);
  // Without games one group is still shown, so the selected one has its chip.
  EXPECT_EQ(vazio.shownGroups(), (std::vector<GrupoDeJogos>{GrupoDeJogos::brasil}));
}

TEST(AgendaState, TheCompetitionFilterIsClearedByAGroupChangeAndByARefreshWithoutItsGames) {
  AgendaState e;
  e.applyGames(rodada(), false, {});
  e.selectGroup(GrupoDeJogos::internacional);
  e.tapCompetition(500);
  EXPECT_EQ(ids(e.visibleGames()), (std::vector<std::int64_t>{4, 5}));
  e.tapCompetition(500);  // the selected chip again
  EXPECT_FALSE(e.selectedCompetition());
  e.tapCompetition(500);
  e.selectGroup(GrupoDeJogos::brasil);
  EXPECT_FALSE(e.selectedCompetition());
  e.selectGroup(GrupoDeJogos::internacional);
  e.tapCompetition(501);
  // Removing games 7 and 6 leaves league 501 with nothing to show. A filter kept on it would leave
  // an empty list that the user could not explain from the chips.
  auto semLiga501 = rodada();
  semLiga501.pop_back();
  semLiga501.erase(semLiga501.begin() + 5);
  e.applyGames(semLiga501, false, {});
  EXPECT_FALSE(e.selectedCompetition());
  e.tapCompetition(39);
  e.applyGames(rodada(), false, {});
  EXPECT_EQ(e.selectedCompetition(), 39);  // still has games: kept
}

// Game 4 is live, 2 is at 15:00 today and 1 is tomorrow. The finished and cancelled games share
// the last section although they are also of today, and run backwards by kick-off: 13:30Z, 12:00Z,
// 11:00Z.
TEST(AgendaState, SectionsAreLiveThenDaysThenTheOthersNewestFirst) {
  auto pt = portugues();
  const auto agora = at("2026-12-15T14:00:00Z");  // 11:00 on the 15th, UTC-3
  AgendaState e;
  e.applyGames({jogo({.id = 1, .kickoff = "2026-12-16T18:00:00Z"}), jogo({.id = 2, .kickoff = "2026-12-15T18:00:00Z"}),
                jogo({.id = 3, .kickoff = "2026-12-15T12:00:00Z", .status = "finished", .casa = 1, .fora = 0}),
                jogo({.id = 4, .kickoff = "2026-12-15T13:00:00Z", .status = "live"}),
                jogo({.id = 5, .kickoff = "2026-12-15T13:30:00Z", .status = "finished"}),
                jogo({.id = 6, .kickoff = "2026-12-15T11:00:00Z", .status = "cancelled"})},
               true, {});
  const auto secoes = e.sections(pt.get(), agora);
  // An ASSERT, because the lines below index up to 3 and would read past the end of a shorter
  // list.
  ASSERT_EQ(secoes.size(), 4u);
  EXPECT_EQ(secoes[0].tipo, TipoDaSecao::aoVivo);
  EXPECT_EQ(ids(secoes[0].jogos), (std::vector<std::int64_t>{4}));
  EXPECT_EQ(secoes[1].titulo, "HOJE");
  EXPECT_EQ(ids(secoes[1].jogos), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(secoes[2].titulo, "AMANHÃ");
  EXPECT_EQ(secoes[3].titulo, "ENCERRADOS");
  EXPECT_EQ(ids(secoes[3].jogos), (std::vector<std::int64_t>{5, 3, 6}));
}

// ---- the loader against "/games" ----------------------------------------------------------------

std::string corpo(const std::vector<Partida>& partidas) {
  // Names go into the JSON without escaping, so they must hold no double quote or backslash.
  // Scores and minutes are not written, and an empty list gives a valid reply with no games.
  std::string s = "{\"games\":[";
  for (std::size_t i = 0; i < partidas.size(); ++i) {
    const Partida& p = partidas[i];
    s += std::string(i ? "," : "") + "{\"fixture_id\":" + std::to_string(p.id) + ",\"league_id\":" + std::to_string(p.liga) +
         ",\"league_name\":\"" + p.nomeDaLiga + "\",\"league_country\":\"" + p.pais + "\",\"kickoff_at\":\"" + p.kickoff +
         "\",\"status\":\"" + p.status + "\",\"home_team_name\":\"Casa\",\"away_team_name\":\"Fora\"}";
  }
  return s + "]}";
}

class AgendaLoaderTest : public core::test::ApiTest {
 protected:
  // The base must be set up first, because the clock and preferences used here come from it. The
  // callbacks capture this, so neither the agenda nor a loader may outlive the fixture.
  void SetUp() override {
    ApiTest::SetUp();
    clock.setWallTime(at("2026-12-15T13:00:00Z"));  // 10:00 on the 15th, UTC-3
    auto p = prefs;
    agenda = std::make_shared<catalogue_data::AgendaDeJogos>(catalogue_data::AgendaDeJogos::Dependencies{
        .api = [this]() -> core::ApiClient& { return client(); },
        .preferences = [p] { return core::Task<core::AppPreferences*>::fromValue(p.get()); },
        .clock = &clock,
    });
  }
  // Loaders share the fixture's agenda, so a test can fill its memory copy before the loader
  // exists. The section callback reads atual at each call, so flipping the flag affects a loader
  // already running.
  std::unique_ptr<AgendaLoader> carga() {
    return std::make_unique<AgendaLoader>(AgendaLoader::Dependencies{
        .agenda = agenda, .clock = &clock, .isCurrentSection = [this] { return atual; }, .changed = [this] { ++mudancas; }});
  }
  std::size_t pedidos() const { return server.requestCount("/games"); }
  // Accepts n or more requests; a test that must rule out an extra one compares pedidos() itself.
  // On a timeout the ASSERT leaves only this helper, and the test goes on.
  void esperarPedidos(std::size_t n) {
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return pedidos() >= n; }, 10s)) << pedidos();
  }

  std::shared_ptr<catalogue_data::AgendaDeJogos> agenda;
  bool atual = true;
  int mudancas = 0;
};

const std::vector<Partida> kFemininos{{.id = 7, .liga = 502, .nomeDaLiga = "Women's League", .pais = "Spain",
                                       .kickoff = "2026-12-15T20:00:00Z"}};
// Adds a brasil game to the feminino one, so a group chosen afresh from this list would be brasil.
const std::vector<Partida> kMisturados{{.id = 2, .kickoff = "2026-12-15T18:00:00Z"},
                                       {.id = 7, .liga = 502, .nomeDaLiga = "Women's League", .pais = "Spain",
                                        .kickoff = "2026-12-15T20:00:00Z"}};

TEST_F(AgendaLoaderTest, RefreshesEvery120sOnlyWhileTheSectionIsCurrent) {
  server.on("GET", "/games", ScriptedReply{.body = corpo(kMisturados)});
  auto c = carga();
  c->start();
  esperarPedidos(1);
  // The server counts a request before the loader has handled its reply, so the count alone does
  // not mean the games are there.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !c->state().loading; }, 10s));
  EXPECT_EQ(ids(c->state().games()), (std::vector<std::int64_t>{2, 7}));
  EXPECT_EQ(c->state().selectedGroup(), GrupoDeJogos::brasil);

  atual = false;  // another section is shown
  clock.advance(kIntervaloDaAgenda);
  clock.advance(kIntervaloDaAgenda);
  // The condition is never true, so the loop runs for the full 300 ms. Without this an unwanted
  // request would have no time to reach the server and the count would prove nothing.
  narvo::test::runMainLoopUntil([] { return false; }, 300ms);
  EXPECT_EQ(pedidos(), 1u);
  atual = true;
  // Nothing tells the loader that the section is back; the next interval finds the flag true and
  // asks.
  clock.advance(kIntervaloDaAgenda);
  esperarPedidos(2);  // forced: under two minutes after the last memory copy would not ask
  clock.advance(kIntervaloDaAgenda);
  esperarPedidos(3);
}

TEST_F(AgendaLoaderTest, CachedGamesChooseTheGroupAndALaterFetchKeepsIt) {
  server.on("GET", "/games", ScriptedReply{.body = corpo(kFemininos)});
  ASSERT_TRUE(wait(agenda->carregar(true)).isSuccess());  // a copy from an earlier visit
  // The scripted reply now differs from the memory copy, so the ids show the source: 7 alone came
  // from memory, 2 and 7 from the server.
  server.on("GET", "/games", ScriptedReply{.body = corpo(kMisturados)});
  auto c = carga();
  c->start();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !c->state().loading; }, 10s));
  EXPECT_EQ(ids(c->state().games()), (std::vector<std::int64_t>{7}));
  EXPECT_EQ(c->state().selectedGroup(), GrupoDeJogos::feminino);
  // The fetch (not forced, and the memory copy is fresh) answers from memory; a forced one asks.
  wait(c->reloadGames(true));
  EXPECT_EQ(ids(c->state().games()), (std::vector<std::int64_t>{2, 7}));
  EXPECT_EQ(c->state().selectedGroup(), GrupoDeJogos::feminino);
}

TEST_F(AgendaLoaderTest, AFailureKeepsTheGamesShownAndWithoutGamesIsTheErrorState) {
  server.on("GET", "/games", ScriptedReply{.status = 500, .body = "{}"});
  auto c = carga();
  wait(c->reloadGames(true));
  EXPECT_FALSE(c->state().loading);
  EXPECT_TRUE(c->state().failed);
  EXPECT_TRUE(c->state().games().empty());

  server.on("GET", "/games", ScriptedReply{.body = corpo(kMisturados)});
  wait(c->reloadGames(true));
  EXPECT_FALSE(c->state().failed);
  EXPECT_EQ(c->state().games().size(), 2u);
  // A failed refresh leaves the two games in place, so the user keeps a list that may be old
  // rather than losing it.
  server.on("GET", "/games", ScriptedReply{.status = 503, .body = "{}"});
  wait(c->reloadGames(true));
  EXPECT_EQ(c->state().games().size(), 2u);

  // A successful reply with no games is not a failure: it replaces the list with an empty one and
  // leaves failed false.
  server.on("GET", "/games", ScriptedReply{.body = "{\"games\":[]}"});
  wait(c->reloadGames(true));
  EXPECT_FALSE(c->state().failed);
  EXPECT_TRUE(c->state().games().empty());
}

}  // namespace
}  // namespace narvo::browse
