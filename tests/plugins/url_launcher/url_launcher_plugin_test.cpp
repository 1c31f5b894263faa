/*
 * Drives the URL launcher plug-in through its method channel, as an application would, and checks
 * which addresses it accepts and what reaches the handler. The suite setup installs a shell script
 * as the default handler for two schemes; the script writes the address it was given to a file,
 * and the tests read that file back. The setup has to run before GIO first looks up an
 * application, so the data directories are changed even earlier, during static initialisation.
 * Replies come over the channel, while the handler runs as a separate process, so tests wait for
 * its file on the main loop.
 */
#include "plugins/url_launcher/url_launcher_plugin.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/method_channel.hpp"
#include "engine/view.hpp"
#include "tests/support/channel_call.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::plugins {
namespace {

namespace fs = std::filesystem;
using engine::BinaryMessenger;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodChannel;
using engine::MethodError;
using engine::MethodResponse;
using test::errorCode;
using test::runMainLoopFor;
using test::runMainLoopUntil;

// Hide the system's applications before GTK or GIO first reads the data dirs (they cache
// them): only the handlers this test registers exist, and a browser installed on the machine
// is never started.
const bool kOnlyPrivateApplications = [] {
  // The last argument lets setenv overwrite a value the session already has. With HOME unset the
  // variable stays as it was. The initialiser runs before main, and so before gtest runs a suite
  // setup.
  if (const char* home = std::getenv("HOME")) setenv("XDG_DATA_DIRS", (fs::path(home) / "no-system-data").c_str(), 1);
  return true;
}();

class UrlLauncherTest : public testing::Test {
 protected:
  // Registers a fake default handler for https and mailto (not http) in the session's private
  // HOME, before anything asks GIO for an application.
  static void SetUpTestSuite() {
    // A fatal assertion leaves this function at once, so without a private session no script,
    // desktop file or mimeapps.list is written into a real user's directories.
    ASSERT_TRUE(std::getenv("XDG_DATA_HOME") && std::getenv("XDG_CONFIG_HOME"))
        << "run through tests/support/isolated-session.sh: this test writes desktop files";
    fs::path data = g_get_user_data_dir();
    fs::path config = g_get_user_config_dir();
    // The accessor returns a reference, so this assignment sets the path that later tests read.
    outFile() = fs::path(g_get_home_dir()) / "launched-url";
    fs::path script = fs::path(g_get_home_dir()) / "fake-handler.sh";
    // Rename so that the test never reads a half-written file.
    test::writeFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + outFile().string() + ".tmp' && mv '" +
                                outFile().string() + ".tmp' '" + outFile().string() + "'\n");
    // The desktop entry's Exec line names the script itself, not a shell, so the file needs its
    // execute bit.
    fs::permissions(script, fs::perms::owner_all);
    test::writeFile(data / "applications/narvo-test-handler.desktop",
                    "[Desktop Entry]\nType=Application\nName=Narvo test handler\nNoDisplay=true\n"
                    "Exec=" + script.string() + " %u\n"
                    "MimeType=x-scheme-handler/https;x-scheme-handler/mailto;\n");
    // The desktop entry declares what the handler can open; this list makes it the default for
    // those two schemes.
    test::writeFile(config / "mimeapps.list",
                    "[Default Applications]\n"
                    "x-scheme-handler/https=narvo-test-handler.desktop\n"
                    "x-scheme-handler/mailto=narvo-test-handler.desktop\n");
  }
  // A function-local static, because gtest builds a new fixture object for each test while the
  // path is set once for the suite.
  static fs::path& outFile() {
    static fs::path path;
    return path;
  }

  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window_), view_.widget());
    registerUrlLauncherPlugin(*view_.registrarForPlugin(kUrlLauncherPluginName));
    // A file left by an earlier test would look like a launch made by this one.
    fs::remove(outFile());
  }
  void TearDown() override { gtk_widget_destroy(window_); }

  MethodResponse call(const std::string& method, const EncodableValue& args) {
    return narvo::test::callAndWait(app_, method, args);
  }
  // Gives no value for an error, an unimplemented method or a reply that is not a boolean. An
  // empty optional equals neither true nor false, so comparing with false still fails when the
  // call itself went wrong.
  static std::optional<bool> boolOf(const MethodResponse& r) {
    const auto* v = std::get_if<EncodableValue>(&r);
    if (!v || !v->is<bool>()) return std::nullopt;
    return v->asBool();
  }

  engine::View view_{engine::Project("/tmp")};
  GtkWidget* window_ = nullptr;
  MethodChannel app_{BinaryMessenger::applicationEnd(), kUrlLauncherChannel};
};

TEST_F(UrlLauncherTest, RefusesEverythingButWebAndMailAddresses) {
  for (const char* url : {"file:///etc/passwd", "FILE:///etc/passwd", "javascript:alert(1)", "JAVASCRIPT:alert(1)",
                          "data:text/html,<script>alert(1)</script>", "ftp://x", "narvo-custom://open", "",
                          "not a url", " https://example.org", "https://", "https:///etc/passwd",
                          "https://example.org/%zz"}) {
    SCOPED_TRACE(url);
    // The two methods refuse differently: launch replies with an error, while canLaunch succeeds
    // with the value false.
    EXPECT_EQ(errorCode(call("launch", EncodableMap{{"url", url}})), "unsupported_scheme");
    EXPECT_EQ(boolOf(call("canLaunch", EncodableMap{{"url", url}})), false);
  }
  // A handler would run in its own process and write its file some time after the reply, so the
  // absence of the file means something only after a wait.
  runMainLoopFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(outFile())) << "a refused address reached a handler";
}

TEST_F(UrlLauncherTest, BadArguments) {
  // No arguments at all, a map without the address, and an address of the wrong type. These are
  // told apart from an unsupported address, which has its own error code.
  for (const EncodableValue& args :
       std::vector<EncodableValue>{EncodableValue(), EncodableMap{}, EncodableMap{{"url", 42}}}) {
    SCOPED_TRACE(engine::toDebugString(args));
    EXPECT_EQ(errorCode(call("launch", args)), "bad_args");
    EXPECT_EQ(errorCode(call("canLaunch", args)), "bad_args");
  }
}

TEST_F(UrlLauncherTest, CanLaunchNeedsAnAllowedSchemeWithAHandler) {
  struct Case {
    const char* url;
    bool expected;
  };
  // The upper-case address shows that the scheme is matched without regard to case.
  for (const Case& c : std::vector<Case>{{"https://example.org/a", true},
                                         {"HTTPS://example.org/a", true},
                                         {"mailto:someone@example.org", true},
                                         {"http://example.org/a", false}}) {  // allowed, but no handler
    SCOPED_TRACE(c.url);
    EXPECT_EQ(boolOf(call("canLaunch", EncodableMap{{"url", c.url}})), c.expected);
  }
}

TEST_F(UrlLauncherTest, LaunchStartsTheDefaultHandlerWithTheAddress) {
  struct Case {
    const char* url;
    const char* received;
  };
  for (const Case& c : std::vector<Case>{{"https://example.org/a?b=c", "https://example.org/a?b=c"},
                                         {"mailto:someone@example.org?subject=Hi%20there",
                                          "mailto:someone@example.org?subject=Hi%20there"},
                                         {"HTTPS://example.org/Path", "https://example.org/Path"}}) {
    SCOPED_TRACE(c.url);
    // Without this the file from the previous case would end the wait below at once, and the old
    // address would be compared.
    fs::remove(outFile());
    EXPECT_EQ(boolOf(call("launch", EncodableMap{{"url", c.url}})), true);
    ASSERT_TRUE(runMainLoopUntil([&] { return fs::exists(outFile()); })) << "the handler never ran";
    EXPECT_EQ(test::readFile(outFile()), c.received);
  }
}

TEST_F(UrlLauncherTest, LaunchWithoutAHandlerFails) {
  // http passes the scheme check but has no handler in this session, so the failure is
  // launch_failed and not unsupported_scheme.
  MethodResponse r = call("launch", EncodableMap{{"url", "http://example.org/"}});
  ASSERT_EQ(errorCode(r), "launch_failed");
  EXPECT_FALSE(std::get<MethodError>(r).message.empty());
}

}  // namespace
}  // namespace narvo::plugins
