#include "app/core/log/log_print_filter.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/core/log/debug_print.hpp"

namespace narvo::core {
namespace {

struct Printed {
  std::string text;
  std::optional<int> wrapWidth;
};

std::mutex printedMutex;
std::vector<Printed> printed;

std::vector<Printed> takePrinted() {
  std::lock_guard lock(printedMutex);
  return std::exchange(printed, {});
}

// The filter keeps whatever target was current when it was installed, for the whole process.
class LogPrintFilterTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setDebugPrintTarget([](std::optional<std::string_view> message, std::optional<int> width) {
      std::lock_guard lock(printedMutex);
      printed.push_back({message ? std::string(*message) : "<none>", width});
    });
    installLogPrintFilter();
    installLogPrintFilter();  // a second call must not stack a second filter
  }
  void SetUp() override { takePrinted(); }
};

TEST_F(LogPrintFilterTest, PassesErrorLikeLinesMasked) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"Falha ao abrir http://srv.tv/live/joao/s3nha/1.ts", "Falha ao abrir http://srv.tv/live/***/***/1.ts"},
      {"socketexception: senha=123", "socketexception: senha=***"},
      {"io.SocketException: Connection reset", "io.SocketException: Connection reset"},
      {"HOST LOOKUP failed", "HOST LOOKUP failed"},
      {"  erro no cache  ", "  erro no cache  "},  // handed on untrimmed
      {"Operation not permitted", "Operation not permitted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    debugPrint(c.input, 80);
    auto lines = takePrinted();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, c.expected);
    EXPECT_EQ(lines[0].wrapWidth, 80);
  }
}

TEST_F(LogPrintFilterTest, DropsEverythingElse) {
  for (const char* input : {"tudo certo", "   ", "\t\n", "\u00A0\u3000", ""}) {
    SCOPED_TRACE(input);
    debugPrint(input);
  }
  debugPrint(std::nullopt);
  EXPECT_TRUE(takePrinted().empty());
}

TEST_F(LogPrintFilterTest, TheFilterReplacedTheTarget) {
  debugPrint("Falhou");
  auto target = debugPrintTarget();
  target("aviso: direto pelo alvo atual", std::nullopt);
  target("sem palavra", std::nullopt);
  auto lines = takePrinted();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Falhou");
  EXPECT_EQ(lines[1].text, "aviso: direto pelo alvo atual");
}

}  // namespace
}  // namespace narvo::core
