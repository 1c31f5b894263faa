/*
 * Drives VersaoExigida through its two sources of a demanded build: the value stored in the
 * preferences, checked at start-up, and a server reply with status 426. The fixture opens a
 * preferences file in a temporary directory and passes in lambdas for the preferences, the running
 * build and the channel tag, so a table row can vary the last two. Results are read from the
 * observable value, from the count of notifications and from the file opened anew. The tests at
 * the end cover the parsing of build number text and the values the build puts into
 * ApplicationInfo.
 */
#include "app/core/version/versao_exigida.hpp"

#include <gtest/gtest.h>

#include "app/core/version/application_info.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::core {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;

class VersaoExigidaTest : public test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    prefs = wait(AppPreferences::open(file()));
  }
  std::filesystem::path file() const { return dir.path() / "preferences.json"; }

  std::unique_ptr<VersaoExigida> versao(std::int64_t build, bool tagSet = true) {
    // The lambda below keeps this copy of the shared pointer, so the preferences live as long as
    // the object that receives the raw pointer.
    auto p = prefs;
    auto v = std::make_unique<VersaoExigida>(VersaoExigida::Dependencies{
        [p] { return Task<AppPreferences*>::fromValue(p.get()); },
        [this, build] {
          ++buildReads;
          return build;
        },
        [tagSet] { return tagSet ? std::optional<std::string>("narvo-canal-linux") : std::nullopt; }});
    v->exigida().addListener([this] { ++notifications; });
    return v;
  }
  // What a new run would find on disk.
  std::optional<std::int64_t> storedOnDisk() { return wait(AppPreferences::open(file()))->getInt(kVersaoExigidaKey); }

  narvo::test::TempDir dir;
  std::shared_ptr<AppPreferences> prefs;
  int buildReads = 0;
  int notifications = 0;
};

TEST_F(VersaoExigidaTest, StartUpCheckAgainstTheStoredDemand) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> stored;
    std::int64_t build;
    bool tagSet;
    std::optional<std::int64_t> demanded;
    std::optional<std::int64_t> storedAfter;
  };
  // A demand holds only while the build is strictly below it: 119 against 120 keeps it, 120
  // against 120 removes it from disk as well. Without a channel tag nothing comes into force, yet
  // the stored 120 stays.
  const std::vector<Case> cases{
      {"build below the demand", 120, 119, true, 120, 120},
      {"build equal", 120, 120, true, std::nullopt, std::nullopt},
      {"build above", 120, 121, true, std::nullopt, std::nullopt},
      {"nothing stored", std::nullopt, 1, true, std::nullopt, std::nullopt},
      {"no channel tag", 120, 119, false, std::nullopt, 120},
      {"unreadable build counts as 0", 1, 0, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stored) prefs->setInt(kVersaoExigidaKey, *c.stored);
    else prefs->remove(kVersaoExigidaKey);
    // The row's starting state has to be on disk, because storedOnDisk() opens the file anew and
    // some rows expect the stored value to be left as it was.
    wait(prefs->flush());
    auto v = versao(c.build, c.tagSet);
    wait(v->conferirNaPartida());
    EXPECT_EQ(v->exigida().value(), c.demanded);
    EXPECT_EQ(storedOnDisk(), c.storedAfter);
  }
}

TEST_F(VersaoExigidaTest, RefusalReplies) {
  // Taking minima as an EncodableValue lets a row choose its type, so 120, "120" and 120.0 are
  // told apart.
  auto refusal = [](EncodableValue minima) {
    return EncodableValue(EncodableMap{{"error", "ATUALIZACAO_OBRIGATORIA"}, {"minima", std::move(minima)}});
  };
  struct Case {
    const char* name;
    int status;
    EncodableValue body;
    bool tagSet;
    std::optional<std::int64_t> demanded;
  };
  const std::int64_t build = 119;
  // The first row alone meets all the conditions: status 426, the exact error text, an integer
  // minima above 119 and a channel tag. The others each break at least one, and the demand must
  // then stay empty.
  const std::vector<Case> cases{
      {"minima above the build", 426, refusal(120), true, 120},
      {"minima equal to the build", 426, refusal(119), true, std::nullopt},
      {"minima below the build", 426, refusal(100), true, std::nullopt},
      {"minima 0", 426, refusal(0), true, std::nullopt},
      {"minima as text", 426, refusal("120"), true, std::nullopt},
      {"minima as a real number", 426, refusal(120.0), true, std::nullopt},
      {"no minima", 426, EncodableMap{{"error", "ATUALIZACAO_OBRIGATORIA"}}, true, std::nullopt},
      {"no error", 426, EncodableMap{{"minima", 120}}, true, std::nullopt},
      {"other error", 426, EncodableMap{{"error", "OUTRA"}, {"minima", 120}}, true, std::nullopt},
      {"body not an object", 426, EncodableValue("ATUALIZACAO_OBRIGATORIA"), true, std::nullopt},
      {"other status", 400, refusal(120), true, std::nullopt},
      {"no channel tag", 426, refusal(120), false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one file, so a demand stored by an earlier row has to be gone from disk
    // before the next one starts.
    prefs->clear();
    wait(prefs->flush());
    notifications = 0;
    auto v = versao(build, c.tagSet);
    wait(v->verificarResposta(c.status, c.body));
    EXPECT_EQ(v->exigida().value(), c.demanded);
    // The demand is on disk by the time it is in force.
    EXPECT_EQ(storedOnDisk(), c.demanded);
    EXPECT_EQ(notifications, c.demanded ? 1 : 0);
  }
}

TEST_F(VersaoExigidaTest, ALaterRefusalOverwritesTheDemandAndClearingDropsIt) {
  // Build 100 is below both minima, so 120 after 130 shows that the latest refusal wins, not the
  // highest.
  auto v = versao(100);
  wait(v->verificarResposta(426, EncodableMap{{"error", "ATUALIZACAO_OBRIGATORIA"}, {"minima", 130}}));
  wait(v->verificarResposta(426, EncodableMap{{"error", "ATUALIZACAO_OBRIGATORIA"}, {"minima", 120}}));
  EXPECT_EQ(v->exigida().value(), 120);
  EXPECT_EQ(storedOnDisk(), 120);
  EXPECT_EQ(notifications, 2);

  wait(v->limpar());
  EXPECT_EQ(v->exigida().value(), std::nullopt);
  EXPECT_EQ(storedOnDisk(), std::nullopt);
  EXPECT_EQ(notifications, 3);

  wait(v->limpar());
  EXPECT_EQ(notifications, 3) << "clearing nothing notified";
  EXPECT_EQ(buildReads, 1) << "the running build is read once";
}

TEST_F(VersaoExigidaTest, AFailingBuildReaderReachesTheCaller) {
  VersaoExigida v(VersaoExigida::Dependencies{
      [p = prefs] { return Task<AppPreferences*>::fromValue(p.get()); },
      []() -> std::int64_t { throw std::runtime_error("no package information"); },
      [] { return std::optional<std::string>("narvo-canal-linux"); }});
  // With a demand of 5 stored there is something to compare the build with, and the reader's error
  // must come out instead of counting as build 0.
  prefs->setInt(kVersaoExigidaKey, 5);
  EXPECT_THROW(wait(v.buildAtual()), std::runtime_error);
  EXPECT_THROW(wait(v.conferirNaPartida()), std::runtime_error);
}

TEST(BuildNumberTest, DecimalIntegersOnly) {
  // Surrounding white space, one sign and leading zeros are accepted. Other leftovers turn the
  // whole text into 0, as does a number too large for 64 bits.
  const std::vector<std::pair<std::string, std::int64_t>> cases{
      {"1", 1},     {"120", 120}, {" 7\n", 7}, {"+5", 5},   {"-3", -3},      {"007", 7},
      {"", 0},      {"abc", 0},   {"1.0", 0},  {"12a", 0},  {"0x10", 0},     {"1 2", 0},
      {"++1", 0},   {"+", 0},     {"99999999999999999999", 0}};
  for (const auto& [text, value] : cases) EXPECT_EQ(buildNumberFromText(text), value) << '"' << text << '"';
}

TEST(ApplicationInfoTest, ComesFromTheBuild) {
  const ApplicationInfo& info = applicationInfo();
  EXPECT_EQ(info.version, NARVO_EXPECTED_VERSION);
  EXPECT_EQ(info.buildNumber, NARVO_EXPECTED_BUILD_NUMBER);
  EXPECT_EQ(info.packageName, "com.narvo.player");
  // Ties the numeric reading to the same build definition as the text in buildNumber, so the two
  // cannot drift apart.
  EXPECT_EQ(lerBuildAtual(), std::stoll(NARVO_EXPECTED_BUILD_NUMBER));
}

}  // namespace
}  // namespace narvo::core
