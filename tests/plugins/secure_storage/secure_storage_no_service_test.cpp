// A desktop session without any Secret Service: every call must fail fast with
// "keyring_error" instead of waiting. The test's own D-Bus daemon has no activatable
// services, since the session bus of the test run would start gnome-keyring on demand.
#include <gio/gio.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/plugins/secure_storage/secure_storage_fixture.hpp"
#include "tests/support/session_bus.hpp"

namespace narvo::plugins {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;

// The bus belongs to the suite, not to a single test: it starts before the first fixture object
// and its view are built, and ends after the last one is gone.
class SecureStorageWithoutServiceTest : public SecureStorageFixture {
 protected:
  static void SetUpTestSuite() { bus_ = new test::PrivateSessionBus(); }
  static void TearDownTestSuite() { delete bus_; }

  static test::PrivateSessionBus* bus_;
};
test::PrivateSessionBus* SecureStorageWithoutServiceTest::bus_ = nullptr;

// Guards the premise of the next test: with an activatable service on the bus, a call could start
// a keyring instead of failing.
TEST_F(SecureStorageWithoutServiceTest, TheBusReallyHasNoSecretService) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(bus, nullptr) << error->message;
  // This asks for the names the daemon could start on demand, which a list of the running services
  // would not show.
  GVariant* names = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  ASSERT_NE(names, nullptr) << error->message;
  // Printed as text, the whole array can be searched with one substring test.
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
  // One case for each kind of request, all with valid arguments, so that the keyring is the cause
  // of the error and not the argument check.
  for (const Case& c : std::vector<Case>{{"write", EncodableMap{{"key", "k"}, {"value", "v"}}},
                                         {"read", EncodableMap{{"key", "k"}}},
                                         {"containsKey", EncodableMap{{"key", "k"}}},
                                         {"delete", EncodableMap{{"key", "k"}}},
                                         {"readAll", EncodableValue()}}) {
    SCOPED_TRACE(c.method);
    auto started = std::chrono::steady_clock::now();
    // The wait is cut to five seconds from the fixture's usual ten, and the elapsed time is held
    // to the same bound.
    engine::MethodResponse r = call(c.method, c.args, std::chrono::seconds(5));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // Must stop the test on a mismatch, because std::get below throws when the reply is not an
    // error.
    ASSERT_EQ(errorCode(r), "keyring_error");
    EXPECT_FALSE(std::get<engine::MethodError>(r).message.empty());
  }
}

}  // namespace
}  // namespace narvo::plugins
