// A desktop session without any Secret Service: every call must fail fast with
// "keyring_error" instead of waiting. The test's own D-Bus daemon has no activatable
// services, since the session bus of the test run would start gnome-keyring on demand.
#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "tests/plugins/secure_storage/secure_storage_fixture.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::plugins {
namespace {

namespace fs = std::filesystem;
using engine::EncodableMap;
using engine::EncodableValue;

class SecureStorageWithoutServiceTest : public SecureStorageFixture {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    fs::path socket = dir_->path() / "bus";
    fs::path config = dir_->path() / "session.conf";
    test::writeFile(config,
                    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig><type>session</type><listen>unix:path=" + socket.string() + "</listen>\n"
                    "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    bus_ = new test::ChildProcess({"dbus-daemon", "--nofork", "--config-file=" + config.string()});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return fs::exists(socket) || !bus_->running(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(bus_->running()) << bus_->stderrText();
    // Before anything in this process opens the session bus, which GIO then keeps.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete bus_;
    delete dir_;
  }

  static test::TempDir* dir_;
  static test::ChildProcess* bus_;
};
test::TempDir* SecureStorageWithoutServiceTest::dir_ = nullptr;
test::ChildProcess* SecureStorageWithoutServiceTest::bus_ = nullptr;

TEST_F(SecureStorageWithoutServiceTest, TheBusReallyHasNoSecretService) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(bus, nullptr) << error->message;
  GVariant* names = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  ASSERT_NE(names, nullptr) << error->message;
  gchar* text = g_variant_print(names, FALSE);
  EXPECT_EQ(std::string(text).find("org.freedesktop.secrets"), std::string::npos) << text;
  g_free(text);
  g_variant_unref(names);
  g_object_unref(bus);
}

TEST_F(SecureStorageWithoutServiceTest, EveryCallFailsPromptlyWithKeyringError) {
  struct Case {
    const char* method;
    EncodableValue args;
  };
  for (const Case& c : std::vector<Case>{{"write", EncodableMap{{"key", "k"}, {"value", "v"}}},
                                         {"read", EncodableMap{{"key", "k"}}},
                                         {"containsKey", EncodableMap{{"key", "k"}}},
                                         {"delete", EncodableMap{{"key", "k"}}},
                                         {"readAll", EncodableValue()}}) {
    SCOPED_TRACE(c.method);
    auto started = std::chrono::steady_clock::now();
    engine::MethodResponse r = call(c.method, c.args, std::chrono::seconds(5));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_EQ(errorCode(r), "keyring_error");
    EXPECT_FALSE(std::get<engine::MethodError>(r).message.empty());
  }
}

}  // namespace
}  // namespace narvo::plugins
