// The real program started with a stored session against a scripted backend: the start-up
// sign-in restores the user, and nothing the program prints holds a token or a password.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "app/core/secure/cofre.hpp"
#include "tests/app/core/api/api_test_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::account {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using narvo::test::ScriptedReply;

// Polls in real time, since the program under test is another process with its own clock. The
// condition is tested before the deadline, so one that already holds passes even with a limit of
// zero, and the wait may overrun by a poll.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

TEST(AuthProgram, AStoredSessionIsRestoredAndNothingPrintedHoldsASecret) {
  narvo::test::TempDir data;
  // The path has to be the one the program derives from XDG_DATA_HOME, which is set to the same
  // temporary directory when it is started.
  const fs::path vault = data.path() / "com.narvo.player" / "cofre.dat";
  fs::create_directories(vault.parent_path());
  // The two tokens differ only in their expiry, 1893456000 against 1893459999. That is enough to
  // make different strings, by which the backend tells the stored token from the renewed one.
  const std::string token = core::test::makeJwt(R"({"id":"u-42","exp":1893456000})");
  const std::string renewed = core::test::makeJwt(R"({"id":"u-42","exp":1893459999})");
  core::Cofre(vault).write({{"jwt_token", token},
                            {"refresh_token", "refresh-secret-77"},
                            {"user_data", R"({"id":"u-42","name":"Stored"})"},
                            {"dono_dos_dados_locais", "u-42"}});

  // The stored session has expired: the first fetch is refused, the renewal gives a new token
  // and the repeated fetch brings the current user.
  narvo::test::LoopbackServer backend;
  backend.onHandler("GET", "/auth/me", [renewed](const narvo::test::RecordedRequest& r) {
    if (r.header("auth-token") != renewed) return ScriptedReply{.status = 401, .body = R"({"error":"TOKEN_EXPIRED"})"};
    // The reply carries a password so that a program printing raw reply bodies would be caught by
    // the search at the end.
    return ScriptedReply{.body = R"({"id":"u-42","name":"Fresh","password":"pw-in-reply-9"})"};
  });
  backend.on("POST", "/auth/refresh", ScriptedReply{.body = R"({"token":")" + renewed + R"(","refreshToken":"refresh-secret-88"})"});

  fs::path program = fs::path(std::getenv("NARVO_BUNDLE_DIR")) / "narvo";
  narvo::test::ChildProcess app({program.string()},
                                {{"XDG_DATA_HOME", data.path().string()}, {"NARVO_BACKEND_URL", backend.baseUrl()}});
  // Opens the vault anew on every call because the program rewrites it from outside. A missing
  // entry gives an empty string, which simply keeps the polling going.
  auto userData = [&] {
    auto entries = core::Cofre(vault).read();
    auto it = entries.find("user_data");
    return it == entries.end() ? std::string() : it->second;
  };
  // The vault starts with the name "Stored" and only the scripted fetch reply says "Fresh", so
  // finding it proves that the refusal, the renewal and the repeated fetch are behind us.
  ASSERT_TRUE(waitFor([&] { return userData().find("Fresh") != std::string::npos; })) << app.stderrText();
  EXPECT_EQ(core::Cofre(vault).read().at("jwt_token"), renewed);
  EXPECT_EQ(nlohmann::json::parse(userData())["id"], "u-42");
  app.terminate();
  // The output is collected after the wait for the program's end, so that what it prints while
  // closing is searched too.
  app.waitFor(10s);

  const std::string printed = app.stdoutText() + app.stderrText();
  for (const std::string& secret : {token, renewed, std::string("refresh-secret-77"), std::string("refresh-secret-88"),
                                    std::string("pw-in-reply-9")}) {
    EXPECT_EQ(printed.find(secret), std::string::npos) << "printed: " << printed;
  }
}

}  // namespace
}  // namespace narvo::account
