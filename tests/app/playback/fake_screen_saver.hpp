/*
 * Answers screensaver calls made over D-Bus within the test process and keeps a trace of them. The
 * service member parses each call, adds a readable line to calls and keeps held in step, so a test
 * can check both the order of the requests and which cookies are still outstanding. Its handler
 * captures this, so the object must stay at one address while the service lives.
 */
#pragma once
// A freedesktop screensaver on the test's own session bus that records Inhibit and UnInhibit
// and hands out cookies from 42 on.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/playback/screen_awake_lock.hpp"
#include "tests/support/session_bus.hpp"

namespace narvo::test {

inline constexpr const char* kScreenSaverXml = R"(<node><interface name="org.freedesktop.ScreenSaver">
  <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="u" direction="out"/></method>
  <method name="UnInhibit"><arg type="u" direction="in"/></method></interface></node>)";

class FakeScreenSaver {
 public:
  std::vector<std::string> calls;
  std::vector<std::uint32_t> held;
  // Raised before use, so the first cookie is 42.
  std::uint32_t next = 41;

  // Declared last, so the members its handler writes are constructed before it and destroyed after
  // it.
  FakeBusService service{playback::kScreenSaverName, playback::kScreenSaverPath, kScreenSaverXml,
                                      [this](const char* method, GVariant* p, GDBusMethodInvocation* call) {
                                        if (std::string(method) == "Inhibit") {
                                          // The two strings are borrowed from the call's
                                          // parameters; calls gets its own copy.
                                          const gchar *app = nullptr, *reason = nullptr;
                                          g_variant_get(p, "(&s&s)", &app, &reason);
                                          calls.push_back(std::string("Inhibit ") + app + " / " + reason);
                                          held.push_back(++next);
                                          g_dbus_method_invocation_return_value(call, g_variant_new("(u)", next));
                                        } else {
                                          guint32 cookie = 0;
                                          g_variant_get(p, "(u)", &cookie);
                                          calls.push_back("UnInhibit " + std::to_string(cookie));
                                          // An unknown cookie removes nothing here, but its call
                                          // is still recorded.
                                          std::erase(held, cookie);
                                          g_dbus_method_invocation_return_value(call, nullptr);
                                        }
                                      }};
};

}  // namespace narvo::test
