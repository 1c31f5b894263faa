// The live screens' guide texts and the watch periods, over the real progress provider on a
// preferences file and a recorded analytics sink.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/browse/live_watch_tracker.hpp"
#include "app/browse/programa_ao_vivo.hpp"
#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/core/reporting/analytics_service.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/sources/guide_text.hpp"
#include "tests/app/browse/live_watch_tracker_test_access.hpp"
#include "tests/app/library/progress_test_support.hpp"

namespace narvo::browse {
namespace {

using namespace std::chrono_literals;
using TrackerAccess = test::LiveWatchTrackerTestAccess;
using sources::EpgProgramme;
using sources::GuideTime;

// Checks the programme texts as pure calculations on guide entries built from seconds, then
// follows watch periods through a LiveWatchTracker. There, start opens a period and records the
// channel in the progress provider, the fake clock gives the period its length, and end or another
// start closes it. A period long enough to count reaches the fixture's callback as a category and
// seconds, which become analytics parameters kept in eventos. The provider must have its user
// initialised before a tracker uses it.
GuideTime momento(std::int64_t segundos) { return GuideTime(std::chrono::seconds(segundos)); }

// Does not check that the end follows the start, because the table below needs reversed and empty
// programmes. The description is set only when one is given.
EpgProgramme programa(std::int64_t inicio, std::int64_t fim, std::string descricao = "") {
  EpgProgramme p;
  p.title = sources::GuideText(std::string_view("Jornal"));
  p.start = momento(inicio);
  p.stop = momento(fim);
  if (!descricao.empty()) p.description = sources::GuideText(std::string_view(descricao));
  return p;
}

// At 1001.9 s of a programme from 1000 to 1003 only one whole second counts, giving 1/3 and not
// 1.9/3. An end equal to or before the start gives 0, which also avoids dividing by a zero length.
TEST(ProgressoDoProgramaTest, WholeSecondsAiredOverTheLengthClampedToOne) {
  struct Caso {
    std::int64_t inicio, fim;
    GuideTime agora;
    double esperado;
  };
  const Caso casos[] = {
      {1000, 1100, momento(1050), 0.5},
      {1000, 1100, momento(1000) + 999ms, 0.0},       // the elapsed part is whole seconds
      {1000, 1100, momento(1100) + 5s, 1.0},          // ended: a full bar
      {1000, 1100, momento(900), 0.0},                // not started
      {1000, 1000, momento(1000), 0.0},               // end not after the start: empty
      {1000, 900, momento(950), 0.0},
      {1000, 1003, momento(1001) + 900ms, 1.0 / 3.0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.inicio) + ".." + std::to_string(c.fim));
    EXPECT_DOUBLE_EQ(progressoDoPrograma(programa(c.inicio, c.fim), c.agora), c.esperado);
  }
}

TEST(ProgressoDoProgramaTest, LengthsAndTimesReadAsTheCardShowsThem) {
  // Minutes round down and a zero part is dropped beside hours: 7200 s reads as 2h, 5400 s as 1h
  // 30min, while 30 s alone still reads as 0min.
  EXPECT_EQ(duracaoDoPrograma(programa(0, 45 * 60)), "45min");
  EXPECT_EQ(duracaoDoPrograma(programa(0, 2 * 3600)), "2h");
  EXPECT_EQ(duracaoDoPrograma(programa(0, 90 * 60)), "1h 30min");
  EXPECT_EQ(duracaoDoPrograma(programa(0, 30)), "0min");
  // 13:05 local time, whatever the zone the test runs in.
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so this is 3 May 2026.
  local.tm_year = 2026 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 3;
  local.tm_hour = 13;
  local.tm_min = 5;
  // A negative value lets mktime work out whether summer time applies; a fixed 0 could shift the
  // hour in a zone that has it in May.
  local.tm_isdst = -1;
  const auto t = std::chrono::system_clock::from_time_t(std::mktime(&local));
  EXPECT_EQ(horaDoPrograma(t), "13:05");
  EXPECT_EQ(horaDoPrograma(t + 55min), "14:00");
  EpgProgramme p;
  p.start = t;
  p.stop = t + 55min;
  EXPECT_EQ(horarioDoPrograma(p), "13:05 – 14:00");
}

TEST(ProgressoDoProgramaTest, WithoutAGuideThereIsNoProgramme) {
  // The channel itself is valid, so only the null guide can make both lookups come back empty.
  auto linhas = catalogue::decodeCatalogPayload(R"([{"stream_id":1,"name":"Um"}])", "canais").rows;
  catalogue::ContentItem canal(catalogue::TipoDeItem::canal, linhas, 0);
  EXPECT_FALSE(programaAtualDoCanal(nullptr, canal));
  EXPECT_FALSE(proximoProgramaDoCanal(nullptr, canal));
}

class LiveWatchTrackerTest : public library::test::ProgressTest {
 protected:
  // The provider is built on the base's store, so the base goes first. The wait lets the user's
  // progress finish loading before a test records anything. Row 1 has no category_name, and its
  // periods are reported under "Sem Categoria".
  void SetUp() override {
    ProgressTest::SetUp();
    provedor = library::ContentProgressProvider::create(store, &clock);
    provedor->updateUser("acc");
    wait(provedor->initialize("acc"));
    linhas = catalogue::decodeCatalogPayload(
                 R"([{"stream_id":7,"name":"Esporte 1","category_name":"Esportes","stream_icon":"http://127.0.0.1/e.png"},
                     {"stream_id":8,"name":"Sem Categoria"}])",
                 "canais")
                 .rows;
  }
  // The clock moves on while the provider still exists, and the provider is released before the
  // base takes down the store beneath it.
  void TearDown() override {
    clock.advance(1min);
    provedor.reset();
    ProgressTest::TearDown();
  }
  catalogue::ContentItem canal(std::size_t i) const { return {catalogue::TipoDeItem::canal, linhas, i}; }
  // The callback stores whatever it is given, so leaving out short periods is the tracker's work,
  // while watchTimeParameters turns seconds into minutes. It captures this, so a tracker must not
  // outlive the fixture.
  LiveWatchTracker novo() {
    return LiveWatchTracker(provedor, &clock, [this](const std::string& categoria, std::int64_t segundos) {
      eventos.push_back(core::AnalyticsService::watchTimeParameters(categoria, segundos));
    });
  }

  std::shared_ptr<library::ContentProgressProvider> provedor;
  catalogue::RowsPtr linhas;
  std::vector<engine::EncodableMap> eventos;
};

TEST_F(LiveWatchTrackerTest, PeriodsUnderTenSecondsAreNotReportedAndMinutesRoundDown) {
  struct Caso {
    std::chrono::milliseconds assistido;
    std::optional<std::int64_t> minutos;
  };
  // The limit is not rounded: 9999 ms is still too short, while 10 s is reported with 0 minutes.
  // After that only full minutes count, so 125 s gives 2.
  const Caso casos[] = {{9s, std::nullopt}, {9999ms, std::nullopt}, {10s, 0}, {59s, 0}, {60s, 1}, {125s, 2}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.assistido.count());
    // The list belongs to the fixture and would otherwise carry events over from the case before.
    eventos.clear();
    auto rastreador = novo();
    rastreador.start(canal(0));
    clock.advance(c.assistido);
    rastreador.end();
    EXPECT_FALSE(TrackerAccess::watching(rastreador));
    if (!c.minutos) {
      EXPECT_TRUE(eventos.empty());
      continue;
    }
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0], (engine::EncodableMap{{"categoria", "Esportes"}, {"minutos_assistidos", *c.minutos}}));
  }
}

TEST_F(LiveWatchTrackerTest, StartRecordsTheChannelAtOnceAndClosesThePreviousPeriod) {
  auto rastreador = novo();
  rastreador.start(canal(0));
  // Lets the work posted by start run before the provider is read.
  runPosted();
  ASSERT_FALSE(provedor->recentChannels().empty());
  EXPECT_EQ(provedor->recentChannels().front().id, "7");  // before any 10 s passed
  auto gravado = provedor->getProgress("7");
  ASSERT_TRUE(gravado);
  EXPECT_EQ(gravado->contentType, library::ContentType::channel);
  // A live channel has no place to resume from, so both position and duration are stored as 0.
  EXPECT_EQ(gravado->positionSeconds, 0);
  EXPECT_EQ(gravado->durationSeconds, 0);
  EXPECT_EQ(gravado->contentTitle, std::optional<std::string>("Esporte 1"));
  EXPECT_EQ(gravado->contentThumbnail, std::optional<std::string>("http://127.0.0.1/e.png"));

  // 30 s passes the ten-second limit but holds no full minute, so the event is sent with 0.
  clock.advance(30s);
  rastreador.start(canal(1));  // a new channel closes the first period
  runPosted();
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0], (engine::EncodableMap{{"categoria", "Esportes"}, {"minutos_assistidos", 0}}));
  EXPECT_EQ(provedor->recentChannels().front().id, "8");
  EXPECT_EQ(TrackerAccess::watchedChannel(rastreador), std::optional<catalogue::ContentItem>(canal(1)));

  clock.advance(12s);
  rastreador.start(canal(1));  // the same channel again: its period closes and a new one opens
  ASSERT_EQ(eventos.size(), 2u);
  EXPECT_EQ(eventos[1], (engine::EncodableMap{{"categoria", "Sem Categoria"}, {"minutos_assistidos", 0}}));
  // The period opened just above has lasted no time, so closing it adds no event; the second call
  // finds no period open.
  rastreador.end();
  rastreador.end();  // idle: nothing
  EXPECT_EQ(eventos.size(), 2u);
}

// The trackers share the provider, clock and callback but each keeps its own period: 20 s gives 0
// minutes and 70 s gives 1. One joined period of 90 s would have sent a single event.
TEST_F(LiveWatchTrackerTest, TwoScreensKeepSeparatePeriods) {
  auto pagina = novo();
  auto telaCheia = novo();
  pagina.start(canal(0));
  clock.advance(20s);
  pagina.end();  // the page stops while the full-screen view shows
  telaCheia.start(canal(0));
  clock.advance(70s);
  telaCheia.end();
  ASSERT_EQ(eventos.size(), 2u);
  EXPECT_EQ(eventos[0].at("minutos_assistidos"), engine::EncodableValue(std::int64_t(0)));
  EXPECT_EQ(eventos[1].at("minutos_assistidos"), engine::EncodableValue(std::int64_t(1)));
}

}  // namespace
}  // namespace narvo::browse
