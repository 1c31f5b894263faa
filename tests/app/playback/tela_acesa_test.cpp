// The keep-awake lock against a fake screensaver service on the test's own session bus: one
// inhibition per holder, its cookie released on every path (release, destruction, a release
// before the cookie arrived).
#include "app/playback/tela_acesa.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/main_loop.hpp"
#include "tests/support/session_bus.hpp"

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;

constexpr const char* kXml = R"(<node><interface name="org.freedesktop.ScreenSaver">
  <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="u" direction="out"/></method>
  <method name="UnInhibit"><arg type="u" direction="in"/></method></interface></node>)";

class FakeScreenSaver {
 public:
  std::vector<std::string> calls;
  std::vector<std::uint32_t> held;
  std::uint32_t next = 41;

  narvo::test::FakeBusService service{kScreenSaverName, kScreenSaverPath, kXml,
                                      [this](const char* method, GVariant* p, GDBusMethodInvocation* call) {
                                        if (std::string(method) == "Inhibit") {
                                          const gchar *app = nullptr, *reason = nullptr;
                                          g_variant_get(p, "(&s&s)", &app, &reason);
                                          calls.push_back(std::string("Inhibit ") + app + " / " + reason);
                                          held.push_back(++next);
                                          g_dbus_method_invocation_return_value(call, g_variant_new("(u)", next));
                                        } else {
                                          guint32 cookie = 0;
                                          g_variant_get(p, "(u)", &cookie);
                                          calls.push_back("UnInhibit " + std::to_string(cookie));
                                          std::erase(held, cookie);
                                          g_dbus_method_invocation_return_value(call, nullptr);
                                        }
                                      }};
};

TEST(TelaAcesa, OneInhibitionReleasedOnEveryPath) {
  FakeScreenSaver saver;
  {
    TelaAcesa lock;
    lock.manterTelaAcesa();
    lock.manterTelaAcesa();  // the same holder: still one
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return lock.cookie().has_value(); }, 5s));
    EXPECT_EQ(saver.calls, std::vector<std::string>{"Inhibit Narvo Player / Reproduzindo vídeo"});
    EXPECT_EQ(saver.held, std::vector<std::uint32_t>{42});
    lock.liberarTelaAcesa();
    lock.liberarTelaAcesa();  // idempotent
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return saver.held.empty(); }, 5s));
    EXPECT_EQ(saver.calls.back(), "UnInhibit 42");

    lock.manterTelaAcesa();
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return lock.cookie().has_value(); }, 5s));
  }  // destroyed while holding
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return saver.held.empty(); }, 5s)) << "released on destruction";

  {
    TelaAcesa lock;
    lock.manterTelaAcesa();
    lock.liberarTelaAcesa();  // before the cookie came back
  }
  narvo::test::runMainLoopFor(300ms);
  EXPECT_TRUE(saver.held.empty()) << "a cookie that arrives after the release is given back";
  EXPECT_EQ(saver.calls.size(), 6u);
}

}  // namespace
}  // namespace narvo::playback
