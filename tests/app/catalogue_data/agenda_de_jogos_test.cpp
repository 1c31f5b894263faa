// The sports agenda against a scripted backend on 127.0.0.1 through the real ApiClient, the real
// preferences on a temporary file and a FakeClock: freshness, fallback, the UTC-3 window, the
// groups, league order and the learned Brazilian clubs.
#include <gtest/gtest.h>

#include "app/catalogue_data/agenda_de_jogos.hpp"
#include "app/catalogue_data/jogo.hpp"
#include "app/core/async/fake_clock.hpp"
#include "tests/app/catalogue_data/logged_lines.hpp"
#include "tests/app/core/api/api_test_support.hpp"

namespace narvo::catalogue_data {
namespace {

using namespace std::chrono_literals;
using engine::EncodableMap;
using engine::EncodableValue;
using narvo::test::ScriptedReply;

// The text must parse: the optional is dereferenced without a check, so a mistyped literal is
// undefined behaviour and not a failed expectation.
core::DateTime at(const char* iso) { return *core::tryParseDateTime(iso); }

// Sets an id besides the kick-off because a game with id 0 counts as invalid. The other fields
// keep their defaults, so tests that need a league set it afterwards.
Jogo kickingOff(const char* iso) {
  Jogo g;
  g.fixtureId = 1;
  g.kickoff = at(iso);
  return g;
}

// The defaults describe a Brazilian league game at 15:00 on 9 March, UTC-3, which lies inside the
// window of AgendaTest's clock. A test names just the fields it is about.
struct GameSpec {
  std::int64_t fixture = 1;
  std::int64_t league = 71;
  std::string country = "Brazil";
  std::string name = "Serie A";
  std::string kickoff = "2026-03-09T18:00:00Z";
  std::optional<std::int64_t> home;
  std::optional<std::int64_t> away;
};

// Text goes in without escaping, so country and name must hold no quotes or backslashes. A club
// without an id leaves its key out entirely instead of writing null.
std::string gameJson(const GameSpec& g) {
  std::string out = "{\"fixture_id\":" + std::to_string(g.fixture) + ",\"league_id\":" + std::to_string(g.league) +
                    ",\"league_country\":\"" + g.country + "\",\"league_name\":\"" + g.name + "\",\"kickoff_at\":\"" +
                    g.kickoff + "\"";
  if (g.home) out += ",\"home_team_id\":" + std::to_string(*g.home);
  if (g.away) out += ",\"away_team_id\":" + std::to_string(*g.away);
  return out + "}";
}

std::string gamesBody(const std::vector<GameSpec>& games) {
  std::string body = "{\"games\":[";
  for (std::size_t i = 0; i < games.size(); ++i) body += (i ? "," : "") + gameJson(games[i]);
  return body + "]}";
}


// The window goes by calendar days, not by a span of hours. At 22:00 on the 9th a game from 00:00
// that same day is still in, 22 hours after its kick-off, while one at 00:15 on the 11th is out,
// although it is only 26 hours ahead.
TEST(AgendaRules, TheWindowIsTodayAndTomorrowOnTheUtcMinus3Clock) {
  struct Case {
    const char* now;
    const char* kickoff;
    bool inside;
  } cases[] = {
      {"2026-03-09T15:00:00Z", "2026-03-10T02:30:00Z", true},   // 23:30 on 9 March, UTC-3
      {"2026-03-11T13:00:00Z", "2026-03-10T02:30:00Z", false},  // a day gone
      {"2026-03-10T01:00:00Z", "2026-03-11T03:15:00Z", false},  // 22:00 on the 9th: 00:15 on the 11th is out
      {"2026-03-10T01:00:00Z", "2026-03-11T02:59:00Z", true},   // 23:59 on the 10th
      {"2026-03-10T01:00:00Z", "2026-03-09T03:00:00Z", true},   // 00:00 on the 9th
      {"2026-03-10T01:00:00Z", "2026-03-09T02:59:59Z", false},  // 23:59:59 on the 8th
  };
  for (const Case& c : cases) EXPECT_EQ(isInAgendaWindow(kickingOff(c.kickoff), at(c.now)), c.inside) << c.now << " " << c.kickoff;

  // The value returned is the clock's instant moved back three hours, not the same instant in
  // another zone. It suits reading the day and hour; compared directly with a kick-off it would be
  // three hours off.
  core::FakeClock clock(at("2026-03-10T01:00:00Z"));
  EXPECT_EQ(brasiliaNow(clock), at("2026-03-09T22:00:00Z"));  // its fields read 22:00 on the 9th
}

// The rows also fix the precedence: a youth or women's competition keeps its own group even in
// Brazil and even with two known clubs. The country is matched without regard to case or outer
// spaces and in both spellings, and one known club on either side is enough for a continental
// game.
TEST(AgendaRules, GroupsByCompetitionCountryAndLearnedClubs) {
  const BrazilianTeamIds known{10, 20};
  struct Case {
    const char* name;
    const char* country;
    std::int64_t league;
    std::optional<std::int64_t> home;
    std::optional<std::int64_t> away;
    GrupoDeJogos grupo;
  } cases[] = {
      {"Brasileiro U20", "Brazil", 71, 10, 20, GrupoDeJogos::base},
      {"Campeonato Paulista Sub-17", "Brazil", 475, {}, {}, GrupoDeJogos::base},
      {"Primavera 1", "Italy", 705, {}, {}, GrupoDeJogos::base},
      {"Copa JÚNIOR", "Brazil", 1, {}, {}, GrupoDeJogos::base},
      {"Premier League Reserves", "England", 1, {}, {}, GrupoDeJogos::base},
      {"Under 21 League", "England", 1, {}, {}, GrupoDeJogos::base},
      {"Taça U12", "Brazil", 1, {}, {}, GrupoDeJogos::brasil},  // 12 is below the youth ages
      {"Reservas", "Brazil", 1, {}, {}, GrupoDeJogos::brasil},
      {"Brasileiro Feminino", "Brazil", 74, {}, {}, GrupoDeJogos::feminino},
      {"Frauen Bundesliga", "Germany", 82, {}, {}, GrupoDeJogos::feminino},
      {"Serie A", " BRASIL ", 71, {}, {}, GrupoDeJogos::brasil},
      {"Copa Libertadores", "World", 13, 99, 20, GrupoDeJogos::brasil},
      {"Copa Sudamericana", "World", 11, 10, 99, GrupoDeJogos::brasil},
      {"Recopa", "World", 15, 98, 99, GrupoDeJogos::internacional},
      {"Premier League", "England", 39, 10, 20, GrupoDeJogos::internacional},  // only 13, 11 and 15 count
  };
  // The fields are set directly, not through fromJson, so a failure here points at the grouping
  // rule and not at the reader.
  for (const Case& c : cases) {
    Jogo g;
    g.leagueName = c.name;
    g.leagueCountry = c.country;
    g.leagueId = c.league;
    g.homeTeamId = c.home;
    g.awayTeamId = c.away;
    EXPECT_EQ(g.grupo(known), c.grupo) << c.name;
  }
  EXPECT_EQ(toString(GrupoDeJogos::feminino), "GrupoDeJogos.feminino");
}

// A lower number sorts earlier. League 4 gets 100, which puts it behind the ranked leagues checked
// here.
TEST(AgendaRules, LeaguePriorityOrdersGamesOfTheSameKickoff) {
  EXPECT_EQ(leaguePriority(71), 0);
  EXPECT_EQ(leaguePriority(15), 10);
  EXPECT_EQ(leaguePriority(88), 22);
  EXPECT_EQ(leaguePriority(4), 100);
  auto game = [](std::int64_t league, const char* iso) {
    Jogo g = kickingOff(iso);
    g.leagueId = league;
    return g;
  };
  // Kick-off is compared before priority. League 500 leads because it starts an hour earlier; the
  // other three tie at 18:00 and fall in priority order, 71 with 0 first, then 39, then 999. The
  // input order differs from the result, so the comparator has to do the work.
  std::vector<Jogo> games{game(999, "2026-03-09T18:00:00Z"), game(39, "2026-03-09T18:00:00Z"),
                          game(71, "2026-03-09T18:00:00Z"), game(500, "2026-03-09T17:00:00Z")};
  std::sort(games.begin(), games.end(), compareGamesByKickoff);
  std::vector<std::int64_t> order;
  for (const Jogo& g : games) order.push_back(g.leagueId);
  EXPECT_EQ(order, (std::vector<std::int64_t>{500, 71, 39, 999}));
}

// The reader accepts a number as text or as a double and turns a numeric round into text. A value
// it can't read, such as the club id "x", becomes no value and not 0, which would look like a real
// id.
TEST(AgendaRules, TheGameReaderTakesNumbersFromTextAndDefaultsTheRest) {
  const core::DateTime now = at("2026-03-09T12:00:00Z");
  Jogo g = Jogo::fromJson(EncodableMap{{"fixture_id", "42"}, {"league_id", 13.0}, {"league_round", 3},
                                       {"status", "live"}, {"elapsed", "67"}, {"home_team_id", "x"},
                                       {"home_score", 2}, {"away_score", EncodableValue()},
                                       {"kickoff_at", "2026-03-09T20:30:00-03:00"}},
                          now);
  EXPECT_EQ(g.fixtureId, 42);
  EXPECT_EQ(g.leagueId, 13);
  EXPECT_EQ(g.leagueRound, "3");
  EXPECT_TRUE(g.isLive());
  EXPECT_FALSE(g.isScheduled());
  EXPECT_EQ(g.elapsed, 67);
  EXPECT_EQ(g.homeTeamId, std::nullopt);
  EXPECT_EQ(g.homeScore, 2);
  EXPECT_EQ(g.awayScore, std::nullopt);
  // The offset in the text is applied: 20:30 at -03:00 is 23:30 UTC.
  EXPECT_EQ(g.kickoff, at("2026-03-09T23:30:00Z"));
  Jogo bare = Jogo::fromJson(EncodableMap{{"fixture_id", 7}}, now);
  EXPECT_TRUE(bare.isScheduled());  // no status
  // A missing id ends up the same as an explicit 0: both make the game invalid, and the agenda
  // drops such games.
  EXPECT_FALSE(Jogo::fromJson(EncodableMap{{"fixture_id", 0}}, now).isValid());
  EXPECT_FALSE(Jogo::fromJson(EncodableMap{}, now).isValid());
  EXPECT_TRUE(Jogo::fromJson(EncodableMap{{"status", "finished"}}, now).isFinished());
}

// Kept as the rules say: a game without a readable kick-off is placed at now, so it is always
// in today's window.
TEST(AgendaRules, AGameWithoutKickoffIsPlacedAtNow) {
  const core::DateTime now = at("2026-03-09T23:59:00Z");
  // A missing key and text that is no date must give the same result. The time comes in as an
  // argument, so the kick-off can be compared exactly.
  for (const EncodableMap& game : {EncodableMap{{"fixture_id", 7}}, EncodableMap{{"fixture_id", 7}, {"kickoff_at", "soon"}}}) {
    Jogo g = Jogo::fromJson(game, now);
    EXPECT_EQ(g.kickoff, now);
    EXPECT_TRUE(isInAgendaWindow(g, now));
  }
}

// Time and the server's replies are scripted, so a test can tell the three sources of a list
// apart: the memory of one agenda, the stored copy that all agendas of a test share through the
// preferences, and the network, seen by counting requests.
class AgendaTest : public core::test::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    test::loggedLines();
    // Set after the base class's SetUp. With this time the window runs from 03:00 UTC on 9 March
    // up to, but not including, 03:00 UTC on 11 March; the kick-offs in kToday are chosen around
    // those limits.
    clock.setWallTime(at("2026-03-09T15:00:00Z"));  // 12:00 on 9 March, UTC-3
  }
  // Each call builds an agenda with empty memory over the same preferences, clock and server,
  // which stands for another run of the application. The agenda reaches into the fixture through
  // this and the clock pointer, so it must not outlive the test.
  std::unique_ptr<AgendaDeJogos> agenda() {
    auto p = prefs;
    return std::make_unique<AgendaDeJogos>(AgendaDeJogos::Dependencies{
        .api = [this]() -> core::ApiClient& { return client(); },
        .preferences = [p] { return core::Task<core::AppPreferences*>::fromValue(p.get()); },
        .clock = &clock,
    });
  }
  // Counts at the server, across all agendas of the test. An unchanged count is the proof that a
  // list came from memory or from the stored copy.
  std::size_t gameRequests() const { return server.requestCount("/games"); }
  static std::vector<std::int64_t> fixtures(const std::vector<Jogo>& games) {
    std::vector<std::int64_t> out;
    for (const Jogo& g : games) out.push_back(g.fixtureId);
    return out;
  }
  // A failed result throws here and so fails the test, which lets callers compare ids without
  // checking for success first.
  static std::vector<std::int64_t> fixtures(const core::Result<std::vector<Jogo>>& r) {
    return fixtures(r.valueOrThrow());
  }
};

// Of these four games a load gives out just 1 and 2. Fixture 2 kicks off at 19:00 on the 10th,
// UTC-3, and fixture 3 at 09:00 on the 11th.
const std::vector<GameSpec> kToday{
    GameSpec{.fixture = 1, .kickoff = "2026-03-09T18:00:00Z"},
    GameSpec{.fixture = 2, .kickoff = "2026-03-10T22:00:00Z"},  // tomorrow, UTC-3
    GameSpec{.fixture = 3, .kickoff = "2026-03-11T12:00:00Z"},  // the day after: out
    GameSpec{.fixture = 0, .kickoff = "2026-03-09T18:00:00Z"},  // no id: never given out
};

// Fixture 3 is filtered out of the result yet present in the stored text: the window is applied
// when games are given out, so a copy read on a later day can still supply games that were out of
// range when it was saved.
TEST_F(AgendaTest, ALoadIsKeptTwoMinutesInMemoryAndInTheStoredCopy) {
  server.on("GET", "/games", ScriptedReply{.body = gamesBody(kToday)});
  auto a = agenda();
  auto first = wait(a->carregar());
  ASSERT_TRUE(first.isSuccess()) << first.error().toString();
  EXPECT_EQ(fixtures(first), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(server.requests().back().target, "/games");  // no query
  EXPECT_TRUE(prefs->containsKey(kAgendaCacheKey));
  EXPECT_NE(prefs->getString(kAgendaCacheKey)->find("\"fixture_id\":3"), std::string::npos);  // the whole reply
  EXPECT_TRUE(prefs->containsKey(kAgendaCacheTimeKey));

  // One second short of the two minutes: the same agenda must answer from memory and a new one
  // from the preferences, both without a request.
  clock.advance(119s);
  EXPECT_EQ(fixtures(wait(a->carregar())), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(gameRequests(), 1u);
  // Another instance (another run) reads the fresh stored copy.
  EXPECT_EQ(fixtures(wait(agenda()->carregar())), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(gameRequests(), 1u);
  // Forced: asks.
  EXPECT_TRUE(wait(a->carregar(true)).isSuccess());
  EXPECT_EQ(gameRequests(), 2u);
  // Past 2 minutes both copies are stale.
  clock.advance(2min);
  // The clock now stands at 239 s, exactly 120 s after the forced load.
  EXPECT_TRUE(wait(a->carregar()).isSuccess());
  EXPECT_EQ(gameRequests(), 3u);
}

// The fallback covers a connection that breaks and a reply that can't be decoded. It ignores the
// copy's age but still applies the window, and when no game is left it returns the original error
// instead of an empty success.
TEST_F(AgendaTest, AnUnreachableBackendFallsBackToAStoredCopyOfAnyAgeThatStillHoldsGames) {
  server.on("GET", "/games", ScriptedReply{.body = gamesBody(kToday)});
  ASSERT_TRUE(wait(agenda()->carregar()).isSuccess());
  // Three hours make the copy stale but stay on 9 March, UTC-3, so games 1 and 2 remain in the
  // window.
  clock.advance(3h);
  // The reply breaks off after 10 bytes, which the client reports as a network error. The agenda
  // created next has no memory, so its games can only come from the stored copy.
  server.on("GET", "/games", ScriptedReply{.body = gamesBody(kToday), .cutAfter = 10});
  auto a = agenda();
  auto fallback = wait(a->carregar(true));
  ASSERT_TRUE(fallback.isSuccess());
  EXPECT_EQ(fixtures(fallback), (std::vector<std::int64_t>{1, 2}));
  // A reply whose games are not all objects is a decoding error too.
  server.on("GET", "/games", ScriptedReply{.body = "{\"games\":[1]}"});
  EXPECT_TRUE(wait(a->carregar(true)).isSuccess());
  // Three days on, the copy holds no game of the window: the error itself.
  clock.advance(72h);
  // The clock is at 12 March, so the window holds the 12th and 13th, while the stored games are
  // from the 9th to the 11th.
  server.on("GET", "/games", ScriptedReply{.body = gamesBody(kToday), .cutAfter = 10});
  auto failed = wait(agenda()->carregar(true));
  ASSERT_TRUE(failed.isFailure());
  EXPECT_EQ(failed.error().code(), "NETWORK_ERROR");
}

// Here the backend did answer, so the error must reach the caller even though a fresh copy with
// games is at hand. The token is set to check that it stays out of the log.
TEST_F(AgendaTest, AReplyOtherThanAnObjectWith200IsAServerErrorWithoutFallback) {
  signIn("secret-token");
  server.on("GET", "/games", ScriptedReply{.body = gamesBody(kToday)});
  auto a = agenda();
  ASSERT_TRUE(wait(a->carregar()).isSuccess());
  server.on("GET", "/games", ScriptedReply{.status = 204});
  auto empty = wait(a->carregar(true));
  ASSERT_TRUE(empty.isFailure());
  EXPECT_EQ(empty.error().code(), "SERVER_ERROR");
  EXPECT_EQ(empty.error().details(), "Resposta inesperada do servidor (204)");
  // Valid JSON with status 200 is still refused when its top level is a list; the status in the
  // text tells this case from the 204 above.
  server.on("GET", "/games", ScriptedReply{.body = "[]"});
  EXPECT_EQ(wait(a->carregar(true)).error().details(), "Resposta inesperada do servidor (200)");
  // The memory list stays as it was.
  auto cached = wait(a->cachedGames());
  ASSERT_TRUE(cached);
  EXPECT_EQ(fixtures(*cached), (std::vector<std::int64_t>{1, 2}));
  // Errors are logged without the request.
  server.on("GET", "/games", ScriptedReply{.status = 500});
  wait(a->carregar(true));
  bool logged = false;
  // The token check covers each captured line, while the expected message needs to appear only
  // once.
  for (const std::string& line : test::loggedLines()) {
    EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
    logged = logged || line.starts_with("AgendaDeJogos.carregar Falha ao buscar agenda de jogos");
  }
  EXPECT_TRUE(logged);
}

// With nothing stored the answer is no value, not an empty list. That miss isn't remembered: the
// same agenda finds the copy once it is written.
TEST_F(AgendaTest, CachedGamesNeverAskTheNetwork) {
  auto a = agenda();
  EXPECT_EQ(wait(a->cachedGames()), std::nullopt);
  // The stored form is a bare list of games, without the "games" object of the reply. Fixture 3 is
  // dropped, so the window applies here too.
  prefs->setString(kAgendaCacheKey, "[" + gameJson(kToday[0]) + "," + gameJson(kToday[2]) + "]");
  prefs->setString(kAgendaCacheTimeKey, "2020-01-01T00:00:00");  // any age
  auto stored = wait(a->cachedGames());
  ASSERT_TRUE(stored);
  EXPECT_EQ(fixtures(*stored), (std::vector<std::int64_t>{1}));
  // A new agenda is needed, since the first may answer from memory. Broken text counts as no copy
  // and raises no error.
  prefs->setString(kAgendaCacheKey, "{broken");
  EXPECT_EQ(wait(agenda()->cachedGames()), std::nullopt);
  EXPECT_EQ(gameRequests(), 0u);
}

// The learned ids run from oldest to newest and are cut to 600 from the old end. Stored numbers
// are truncated and text is skipped, so 5, 6.9 and "x" are read as 5 and 6.
TEST_F(AgendaTest, BrazilianClubsAreLearnedFromBrazilianLeaguesUpToTheCap) {
  prefs->setString(kBrazilianTeamsKey, "[5, 6.9, \"x\"]");
  // A continental game before any Brazilian league game: only the stored ids count.
  server.on("GET", "/games",
            ScriptedReply{.body = gamesBody({GameSpec{.fixture = 1, .league = 13, .country = "World", .home = 6, .away = 900},
                                             GameSpec{.fixture = 2, .league = 13, .country = "World", .home = 7, .away = 901}})});
  auto a = agenda();
  auto first = wait(a->carregar()).valueOrThrow();
  // Clubs 7, 900 and 901 are absent: a continental game uses the known ids for its group but adds
  // none.
  EXPECT_EQ(a->brazilianTeamIds(), (BrazilianTeamIds{5, 6}));
  EXPECT_EQ(first[0].grupo(a->brazilianTeamIds()), GrupoDeJogos::brasil);
  EXPECT_EQ(first[1].grupo(a->brazilianTeamIds()), GrupoDeJogos::internacional);

  // 300 Brazilian league games (600 clubs) and one more club; youth and women's games teach nothing.
  std::vector<GameSpec> many;
  // The clubs run from 1000 to 1599. With 5 and 6 before them and 7 after, that makes 603 ids,
  // three over the cap, so 5, 6 and 1000 go and 1001 becomes the oldest.
  for (std::int64_t k = 0; k < 300; ++k) many.push_back(GameSpec{.fixture = 10 + k, .home = 1000 + 2 * k, .away = 1001 + 2 * k});
  many.push_back(GameSpec{.fixture = 400, .home = 7});
  many.push_back(GameSpec{.fixture = 401, .name = "Brasileiro Sub-20", .home = 3000});
  many.push_back(GameSpec{.fixture = 402, .name = "Brasileiro Feminino", .home = 3001});
  server.on("GET", "/games", ScriptedReply{.body = gamesBody(many)});
  wait(a->carregar(true));
  const BrazilianTeamIds& ids = a->brazilianTeamIds();
  ASSERT_EQ(ids.size(), 600u);
  EXPECT_EQ(ids.front(), 1001);  // 5, 6 and 1000 were the oldest
  EXPECT_EQ(ids.back(), 7);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 3000), 0);

  // A known club seen again beside a new one moves to the newest end.
  server.on("GET", "/games", ScriptedReply{.body = gamesBody({GameSpec{.fixture = 1, .home = 1001, .away = 5000}})});
  // Club 1001 leaves the front and is appended before 5000, giving 601 ids; the cut then removes
  // the oldest one, which puts 1001 at index 598 and 5000 at 599.
  wait(a->carregar(true));
  EXPECT_EQ(a->brazilianTeamIds().back(), 5000);
  EXPECT_EQ(a->brazilianTeamIds()[598], 1001);
  EXPECT_NE(prefs->getString(kBrazilianTeamsKey)->find("5000]"), std::string::npos);
  // Known clubs only: nothing changes and nothing is saved.
  prefs->setString(kBrazilianTeamsKey, "marker");
  server.on("GET", "/games", ScriptedReply{.body = gamesBody({GameSpec{.fixture = 1, .home = 5000, .away = 7}})});
  wait(a->carregar(true));
  EXPECT_EQ(prefs->getString(kBrazilianTeamsKey), "marker");
  EXPECT_EQ(a->brazilianTeamIds().back(), 5000);
}

}  // namespace
}  // namespace narvo::catalogue_data
