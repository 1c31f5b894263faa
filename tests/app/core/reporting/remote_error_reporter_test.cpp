#include "app/core/reporting/remote_error_reporter.hpp"

#include <gtest/gtest.h>

#include <cstddef>

#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/net/http_client.hpp"
#include "app/core/reporting/analytics_service.hpp"
#include "tests/app/core/api/api_test_support.hpp"

// The error reporter's dedup keys and sends in flight as the tests count them: test support,
// outside the product class.
namespace narvo::core::test {

struct RemoteErrorReporterTestAccess {
  static std::size_t trackedKeys(const RemoteErrorReporter& r) { return r.lastSent_.size(); }
  // Reports being built or sent right now.
  static std::size_t sendsInFlight(const RemoteErrorReporter& r) { return r.inFlight_; }
};

// Whether analytics is on, as the tests read it: test support, outside the product class.
struct AnalyticsServiceTestAccess {
  static bool isEnabled(const AnalyticsService& s) { return s.enabled_; }
};

}  // namespace narvo::core::test

namespace narvo::core {
namespace {

using namespace std::chrono_literals;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using narvo::test::ScriptedReply;
using AnalyticsAccess = narvo::core::test::AnalyticsServiceTestAccess;
using ReporterAccess = narvo::core::test::RemoteErrorReporterTestAccess;

class RemoteErrorReporterTest : public test::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    server.on("POST", kCrashReportPath, ScriptedReply{.status = 201});
  }
  std::unique_ptr<RemoteErrorReporter> reporter(bool consent, bool packageKnown = true) {
    prefs->setBool(kRemoteErrorConsentKey, consent);
    auto p = prefs;
    auto r = std::make_unique<RemoteErrorReporter>(RemoteErrorReporter::Dependencies{
        .preferences = [p] { return Task<AppPreferences*>::fromValue(p.get()); },
        .packageInformation =
            [packageKnown]() -> std::optional<ApplicationInfo> {
              if (!packageKnown) throw std::runtime_error("no package information");
              return ApplicationInfo{"com.narvo.player", "1.2.3", "45"};
            },
        .deviceProfile = [] { return std::optional<std::string>("highEnd"); },
        .http = [this]() -> HttpClient& { return client().http(); },
        .clock = &clock,
        .registerWithLogger = false,
    });
    wait(r->initialize());
    return r;
  }
  LogRecord record(LogLevel level, std::string message, std::optional<std::string> error,
                   std::string context = "Catalogo.load") {
    return LogRecord(clock.wallNow(), level, std::move(message), std::move(context), std::nullopt, std::move(error),
                     std::string("#0 frame"));
  }
  std::size_t reports() { return server.requestCount(kCrashReportPath); }
  // Runs the loop until no report of r is being sent (records start their sends on the loop).
  void settle(const RemoteErrorReporter& r) {
    narvo::test::runMainLoopFor(5ms);
    narvo::test::runMainLoopUntil([&] { return ReporterAccess::sendsInFlight(r) == 0; }, 5s);
  }
  EncodableValue lastBody() { return jsonBodyValue(server.requests().back().body); }
};

TEST_F(RemoteErrorReporterTest, NothingIsSentWithoutConsent) {
  auto r = reporter(false);
  r->onLogRecord(record(LogLevel::error, "falhou", std::string("Exception: boom")));
  r->onLogRecord(record(LogLevel::fatal, "caiu", std::nullopt));
  wait(r->send("e", "s", "c", std::nullopt, "error"));
  settle(*r);
  EXPECT_EQ(reports(), 0u);
}

TEST_F(RemoteErrorReporterTest, ReportsAreMaskedAndCarryThePackage) {
  auto r = reporter(true);
  r->onLogRecord(record(LogLevel::warning, "aviso", std::string("Exception: w")));
  settle(*r);
  EXPECT_EQ(reports(), 0u);
  LogRecord withExtra(clock.wallNow(), LogLevel::error, "stream falhou", "Player.open",
                      EncodableValue(EncodableMap{{"url", "http://srv:80/live/joao/s3nha/12.ts"},
                                                  {"password", "hunter2"},
                                                  {"pin", 1234},
                                                  {"items", EncodableList{"http://joao:s3nha@srv/x", 5}}}),
                      std::string("Exception: http://srv:80/live/joao/s3nha/12.ts"), std::nullopt);
  r->onLogRecord(withExtra);
  settle(*r);
  ASSERT_EQ(reports(), 1u);
  EncodableValue body = lastBody();
  EXPECT_EQ(body.stringOr("severity", ""), "error");
  EXPECT_EQ(body.stringOr("error", ""), "Exception: http://srv:80/live/***/***/12.ts");
  EXPECT_EQ(body.stringOr("context", ""), "Player.open");
  EXPECT_FALSE(body.stringOr("stackTrace", "").empty());  // the reporting call's own frames
  const EncodableValue& extra = *body.find("extra");
  EXPECT_EQ(extra.stringOr("url", ""), "http://srv:80/live/***/***/12.ts");
  EXPECT_EQ(extra.stringOr("password", ""), "***");
  EXPECT_EQ(extra.stringOr("pin", ""), "***");
  EXPECT_EQ(extra.find("items")->asList().at(0), EncodableValue("http://***@srv/x"));
  EXPECT_EQ(extra.find("items")->asList().at(1), EncodableValue(5));
  EXPECT_EQ(body.stringOr("appVersion", ""), "1.2.3");
  EXPECT_EQ(body.stringOr("buildNumber", ""), "45");
  EXPECT_EQ(body.stringOr("package", ""), "com.narvo.player");
  EXPECT_EQ(body.stringOr("deviceProfile", ""), "highEnd");
  EXPECT_EQ(body.stringOr("platform", ""), "linux");
  EXPECT_EQ(body.stringOr("timestamp", "").substr(0, 10), "2024-01-01");

  // Without an error the message is reported; without package information no package members.
  auto bare = reporter(true, false);
  bare->onLogRecord(record(LogLevel::fatal, "sem erro", std::nullopt, "Other.place"));
  settle(*bare);
  ASSERT_EQ(reports(), 2u);
  body = lastBody();
  EXPECT_EQ(body.stringOr("severity", ""), "fatal");
  EXPECT_EQ(body.stringOr("error", ""), "sem erro");
  EXPECT_EQ(body.stringOr("stackTrace", ""), "#0 frame");
  EXPECT_FALSE(body.find("appVersion") || body.find("buildNumber") || body.find("package") || body.find("extra"));
}

TEST_F(RemoteErrorReporterTest, AnErrorIsSentOncePerContextEvery300Seconds) {
  auto r = reporter(true);
  auto log = [&](std::string context) {
    r->onLogRecord(record(LogLevel::error, "m", std::string("Exception: same"), std::move(context)));
    settle(*r);
  };
  log("A");
  log("A");  // at once: suppressed, even while the first is in flight
  clock.advance(10s);
  log("A");
  log("B");  // another context is another key
  EXPECT_EQ(reports(), 2u);
  clock.advance(290s);  // exactly 300 s after the first counts as old enough
  log("A");
  EXPECT_EQ(reports(), 3u);
  clock.advance(299s);
  log("A");
  EXPECT_EQ(reports(), 3u);
}

TEST_F(RemoteErrorReporterTest, OldKeysArePrunedPastFifty) {
  auto r = reporter(true);
  for (int i = 0; i < 30; ++i) wait(r->send("Exception: old", "", "ctx" + std::to_string(i), std::nullopt, "error"));
  clock.advance(301s);
  for (int i = 0; i < 21; ++i) wait(r->send("Exception: new", "", "ctx" + std::to_string(i), std::nullopt, "error"));
  // 30 old + 21 new = 51 keys at the last send: the 30 old ones go.
  EXPECT_EQ(ReporterAccess::trackedKeys(*r), 21u);
}

TEST_F(RemoteErrorReporterTest, AFailingReportIsSwallowedAndNeverReportsItself) {
  auto r = reporter(true);
  server.on("POST", kCrashReportPath, ScriptedReply{.status = 503});
  wait(r->send("Exception: x", "", "c", std::nullopt, "error"));
  EXPECT_EQ(reports(), 1u);  // a POST: never retried

  // A store that fails makes the header hook log an error; for the reporter's own request it
  // does not, so the reporter (which would see that record) sends exactly one report.
  class BrokenStorage : public test::MemorySecureStorage {
   public:
    Task<std::optional<std::string>> read(std::string, SecureOptions) override {
      return Task<std::optional<std::string>>::fromError(std::make_exception_ptr(std::runtime_error("keyring gone")));
    }
  };
  static auto* broken = new BrokenStorage();
  static RemoteErrorReporter* processReporter = nullptr;
  server.on("POST", kCrashReportPath, ScriptedReply{.status = 201});
  auto api = std::make_unique<ApiClient>(ApiClient::Dependencies{
      .baseUrl = server.baseUrl(),
      .transport = &transport,
      .storage = []() -> SecureStorage& { return *broken; },
      .stableDeviceId = [] { return Task<std::optional<std::string>>::fromValue(std::nullopt); },
      .channelTag = [] { return std::optional<std::string>(); },
      .requiredVersion = &versao(),
      .clock = &clock,
  });
  ApiClient* apiPointer = api.release();  // the logger handler below lives for the process
  auto p = prefs;
  processReporter = new RemoteErrorReporter(RemoteErrorReporter::Dependencies{
      .preferences = [p] { return Task<AppPreferences*>::fromValue(p.get()); },
      .deviceProfile = [] { return std::optional<std::string>("highEnd"); },
      .http = [apiPointer]() -> HttpClient& { return apiPointer->http(); },
      .clock = &clock,
  });
  wait(processReporter->initialize());
  server.clearRequests();
  Logger::error("primeiro erro", "Teste.origem", LoggedError("Exception: first"));
  settle(*processReporter);
  clock.advance(1s);
  settle(*processReporter);
  EXPECT_EQ(reports(), 1u);
  EXPECT_EQ(lastBody().stringOr("context", ""), "Teste.origem");
}

TEST(AnalyticsServiceTest, EventsAssembleTheirParametersAndSendNothing) {
  auto& analytics = AnalyticsService::instance();
  EXPECT_FALSE(AnalyticsAccess::isEnabled(analytics));
  EXPECT_EQ(AnalyticsService::downloadCompletedParameters(3 * 1048576 - 1, "movie"),
            (EncodableMap{{"tipo_conteudo", "filme"}, {"megabytes", 2}}));
  EXPECT_EQ(AnalyticsService::downloadCompletedParameters(std::nullopt, "episode"),
            (EncodableMap{{"tipo_conteudo", "episodio"}}));
  EXPECT_EQ(AnalyticsService::watchTimeParameters("esportes", 119),
            (EncodableMap{{"categoria", "esportes"}, {"minutos_assistidos", 1}}));
  EXPECT_EQ(AnalyticsService::loginFailureParameters("google", std::nullopt),
            (EncodableMap{{"method", "google"}, {"motivo", "desconhecido"}}));
  analytics.registrarLogin("qr");
  analytics.registrarFalhaDeLogin("email", std::string("UNAUTHORIZED"));
  analytics.registrarCadastro();
  analytics.registrarDownloadIniciado("movie");
  analytics.registrarDownloadConcluido(5, "series");
  analytics.registrarFalhaDeDownload("rede", "movie");
  analytics.registrarAcaoParental("pin_criado");
  analytics.registrarServidorAdicionado(true);
  analytics.registrarTempoAssistido("filmes", 600);
  analytics.recordAccountCount(3);
  EXPECT_FALSE(AnalyticsAccess::isEnabled(analytics));
}

}  // namespace
}  // namespace narvo::core
