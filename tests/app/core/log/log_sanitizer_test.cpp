#include "app/core/log/log_sanitizer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace narvo::core {
namespace {

struct Case {
  const char* name;
  const char* input;
  const char* expected;
};

void expectMasked(const Case& c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(sanitizeForLog(c.input), c.expected) << "input: " << c.input;
}

// First in the file so that the first use, which compiles the patterns, is concurrent too.
TEST(LogSanitizerTest, ConcurrentCallersGetTheSameResults) {
  const std::string input =
      "falha em http://srv.tv:8080/live/joao/s3nha/1.ts?token=t user=joao Authorization: x";
  const std::string expected =
      "falha em http://srv.tv:8080/live/***/***/1.ts?token=*** user=*** Authorization: ***";
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) mismatches[t] += sanitizeForLog(input) != expected;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(8, 0));
  EXPECT_EQ(sanitizeForLog(input), expected);
}

TEST(LogSanitizerTest, StreamPathsAndUrlsWithoutKind) {
  const Case cases[] = {
      {"live with port", "http://srv.tv:8080/live/joao/s3nha/12345.ts",
       "http://srv.tv:8080/live/***/***/12345.ts"},
      {"upper-case LIVE", "http://srv.tv/LIVE/joao/s3nha/12345.m3u8",
       "http://srv.tv/LIVE/***/***/12345.m3u8"},
      {"movie", "abrindo http://srv.tv/Movie/joao/s3nha/9.mkv agora",
       "abrindo http://srv.tv/Movie/***/***/9.mkv agora"},
      {"path without URL", "GET /series/joao/s3nha/77.mp4", "GET /series/***/***/77.mp4"},
      {"timeshift", "/timeshift/joao/s3nha/60/2024-01-01:10-00/1.ts",
       "/timeshift/***/***/60/2024-01-01:10-00/1.ts"},
      {"rule 2: port, numeric segment", "http://srv.tv:8080/joao/s3nha/12345",
       "http://srv.tv:8080/***/***/12345"},
      {"rule 2: only a leading digit is needed", "http://srv.tv:8080/joao/s3nha/1abc/x",
       "http://srv.tv:8080/***/***/1abc/x"},
      {"rule 2: non-numeric segment", "http://srv.tv:8080/joao/s3nha/abc",
       "http://srv.tv:8080/joao/s3nha/abc"},
      {"rule 3: id ends the URL", "http://srv.tv/joao/s3nha/12345",
       "http://srv.tv/***/***/12345"},
      {"rule 3: id with extension, then space", "url http://srv.tv/joao/s3nha/12345.ts falhou",
       "url http://srv.tv/***/***/12345.ts falhou"},
      {"rule 3: then query", "http://srv.tv/joao/s3nha/1.ts?x=1", "http://srv.tv/***/***/1.ts?x=1"},
      {"rule 3: then quote", "\"http://srv.tv/joao/s3nha/1\"", "\"http://srv.tv/***/***/1\""},
      {"rule 3: then bracket", "[http://srv.tv/joao/s3nha/1]", "[http://srv.tv/***/***/1]"},
      {"rule 3: then parenthesis", "(http://srv.tv/joao/s3nha/1)", "(http://srv.tv/***/***/1)"},
      {"rule 3: id followed by a path", "http://srv.tv/joao/s3nha/12345/x",
       "http://srv.tv/joao/s3nha/12345/x"},
      {"rule 3: id followed by letters", "http://srv.tv/joao/s3nha/123abc",
       "http://srv.tv/joao/s3nha/123abc"},
  };
  for (const auto& c : cases) expectMasked(c);
}

TEST(LogSanitizerTest, QueriesAssignmentsAndUserInfo) {
  const Case cases[] = {
      {"player api", "http://srv.tv/player_api.php?username=joao&password=s3nha&action=get_live",
       "http://srv.tv/player_api.php?username=***&password=***&action=get_live"},
      {"query any case", "x?USER=a&Pass=b&token=c#f", "x?USER=***&Pass=***&token=***#f"},
      {"query value ends at a quote", "\"http://h/a?pass=b\"", "\"http://h/a?pass=***\""},
      {"Senha with colon", "Senha: minha123", "Senha: ***"},
      {"several assignments", "login user=joao, senha=123; ok", "login user=***, senha=***; ok"},
      {"glued key", "minhasenha: 123", "minhasenha: 123"},
      {"key glued to a non-ASCII letter", "ésenha: 123", "ésenha: 123"},
      {"key after a non-ASCII word", "é senha: 123", "é senha: ***"},
      {"an empty value does not take the next key", "username= senha: hunter2", "username= senha: ***"},
      {"two keys with empty values", "user= password= hunter2", "user= password= ***"},
      {"space on both sides of the sign", "user = Pass = hunter2", "user = Pass = ***"},
      {"a value that starts like a key", "password=senha:abc user= senhas", "password=*** user= ***"},
      {"usuário", "usuário=joão", "usuário=***"},
      {"upper-case USUÁRIO", "USUÁRIO: joão", "USUÁRIO: ***"},
      {"value ends at a quote", "password=\"x\"", "password=\"x\""},
      {"user info", "rtmp://joao:s3nha@srv.tv/app", "rtmp://***@srv.tv/app"},
      {"user info with port", "http://joao:s3nha@srv.tv:8080/x", "http://***@srv.tv:8080/x"},
      {"nothing to mask", "Canal 12 carregado em 3 s", "Canal 12 carregado em 3 s"},
  };
  for (const auto& c : cases) expectMasked(c);
}

// \w, \d and \s are Unicode-aware: letters of any script make a scheme, and Unicode spaces
// separate keys and values like ASCII ones.
TEST(LogSanitizerTest, LettersDigitsAndSpacesAreUnicode) {
  const Case cases[] = {
      {"non-ASCII scheme", "é://segredo@host", "é://***@host"},
      {"no-break space before the key", "dados\u00A0senha=123", "dados\u00A0senha=***"},
      {"ideographic space ends the value", "senha=abc\u3000def", "senha=***\u3000def"},
      {"no-break space ends a path segment", "http://h/u/p/1\u00A0x", "http://h/***/***/1\u00A0x"},
  };
  for (const auto& c : cases) expectMasked(c);
}

TEST(LogSanitizerTest, JsonKeysHeadersJwtsAndTokenQueries) {
  const Case cases[] = {
      {"json password", R"({"password":"x"})", R"({"password":"***"})"},
      {"json spaces and escapes", R"({"token" :  "a\"b", "ok": 1})", R"({"token" :  "***", "ok": 1})"},
      {"json newline before value", "{\"refresh_token\":\n\"r1\"}", "{\"refresh_token\":\n\"***\"}"},
      {"json every key",
       R"({"user":"a","username":"b","senha":"c","refreshToken":"d","auth-token":"e",)"
       R"("poll_secret":"f","pollSecret":"g","code_verifier":"h","id_token":"i"})",
       R"({"user":"***","username":"***","senha":"***","refreshToken":"***","auth-token":"***",)"
       R"("poll_secret":"***","pollSecret":"***","code_verifier":"***","id_token":"***"})"},
      {"json cut off", R"({"senha": "abc)", R"({"senha": "***")"},
      {"json other key", R"({"name":"x","token":null})", R"({"name":"x","token":null})"},
      {"authorization header", "Authorization: Bearer abc", "Authorization: ***"},
      {"header any case, to the line end", "AUTH-TOKEN:xyz 1\nnext", "AUTH-TOKEN:***\nnext"},
      {"header without value", "authorization:\nnext", "authorization:\nnext"},
      {"jwt", "jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln-_x fim", "jwt *** fim"},
      {"not a jwt", "eyJ sem pontos", "eyJ sem pontos"},
      {"token queries", "https://api/auth/qr?poll_secret=abc&x=1&code=9&state=s#f",
       "https://api/auth/qr?poll_secret=***&x=1&code=***&state=***#f"},
      {"refresh token query", "/auth/refresh?refresh_token=r1 ok", "/auth/refresh?refresh_token=*** ok"},
      {"token request form body",
       "code=4/0Ab-x&client_id=app.apps&code_verifier=V-._~9&redirect_uri=http%3A%2F%2F127.0.0.1&client_secret=S3&grant_type=authorization_code",
       "code=***&client_id=app.apps&code_verifier=***&redirect_uri=http%3A%2F%2F127.0.0.1&client_secret=***&grant_type=authorization_code"},
      {"form body after a label", "body: code=c1&state=s1", "body: code=***&state=***"},
      {"a key that only ends like one", "zipcode=123&encode=x", "zipcode=123&encode=x"},
  };
  for (const auto& c : cases) expectMasked(c);
}

TEST(LogSanitizerTest, InvalidUtf8IsReplacedAndStillMasked) {
  EXPECT_EQ(sanitizeForLog("senha=caf\xE9 ok"), "senha=*** ok");
  EXPECT_EQ(sanitizeForLog("a\xFF" "b"), "a\uFFFD" "b");
  EXPECT_EQ(sanitizeForLog(""), "");
}

TEST(LogSanitizerTest, AMatcherThatGivesUpMasksInsteadOfLeaking) {
  const char* line = "falhou senha=123 em http://joao:s3nha@srv.tv/x";
  for (bool interpreterOnly : {false, true}) {
    setSanitizerOptionsForTesting({.matchLimit = 1, .interpreterOnly = interpreterOnly});
    std::string out = sanitizeForLog(line);
    setSanitizerOptionsForTesting({});
    EXPECT_EQ(out, "***") << "interpreter only: " << interpreterOnly;
  }
  EXPECT_EQ(sanitizeForLog("falhou senha=123 em http://joao:s3nha@srv.tv/x"),
            "falhou senha=*** em http://***@srv.tv/x");
}

std::string repeat(std::string_view piece, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

// Run with the JIT and, since a platform may lack it, with the interpreter alone.
class LogSanitizerTimeTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { setSanitizerOptionsForTesting({.interpreterOnly = GetParam()}); }
  void TearDown() override { setSanitizerOptionsForTesting({}); }
};
INSTANTIATE_TEST_SUITE_P(Matchers, LogSanitizerTimeTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Interpreter" : "Jit"; });

TEST_P(LogSanitizerTimeTest, BigAndAdversarialLinesTakeLinearTime) {
  constexpr std::size_t kMiB = 1 << 20;
  const std::string normal = repeat(
      "GET http://srv.tv:8080/live/joao/s3nha/123.ts user=joao "
      "{\"password\":\"s3nha\"} ?token=abc texto comum de log, sem segredos; ",
      kMiB);
  struct Input {
    const char* name;
    std::string text;
    bool unchanged;  // nothing to mask: also shows no resource limit was hit
  };
  const Input inputs[] = {
      {"normal", normal, false},
      {"slashes", std::string(kMiB, '/'), true},
      {"letters", std::string(kMiB, 'a'), true},
      {"a:", repeat("a:", kMiB), true},
      {" user", repeat(" user", kMiB), true},
      {"a://", repeat("a://", kMiB), true},
      {"a://x:1", "a://" + repeat("x:1", kMiB), true},
      {"h://h:1/a/b", repeat("h://h:1/a/b", kMiB), true},
      {"quotes", std::string(kMiB, '"'), true},
      {"spaces", std::string(kMiB, ' '), true},
      {"user=", repeat("user=", kMiB), false},
      {" user=x", repeat(" user=x", kMiB), false},
      {"/live/a", repeat("/live/a", kMiB), false},
      {"json key", repeat("\"password\":", kMiB), false},
      {"backslashes in a value", "\"token\":\"" + std::string(kMiB, '\\'), false},
      {"eyJ.", repeat("eyJ.", kMiB), false},
      {"?token=", repeat("?token=", kMiB), false},
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.name);
    auto start = std::chrono::steady_clock::now();
    std::string out = sanitizeForLog(input.text);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(2));
    if (input.unchanged) {
      EXPECT_TRUE(out == input.text);
    } else {
      EXPECT_NE(out, input.text);
      EXPECT_NE(out, "***");
    }
  }
  std::string out = sanitizeForLog(normal);
  EXPECT_EQ(out.find("s3nha"), std::string::npos);
  EXPECT_EQ(out.find("joao"), std::string::npos);
  EXPECT_EQ(out.find("abc"), std::string::npos);
}

}  // namespace
}  // namespace narvo::core
