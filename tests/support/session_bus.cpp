/*
 * Runs a dbus-daemon of its own on a socket in a temporary folder, and puts fake services on
 * whichever session bus the environment names. PrivateSessionBus waits for the socket and then
 * exports its address, which FakeBusService looks up when it is constructed, so the bus has to
 * come first. Calls then travel from the service's connection through onCall to the test's handler
 * while the main loop runs.
 */
#include "tests/support/session_bus.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/support/main_loop.hpp"

namespace narvo::test {

PrivateSessionBus::PrivateSessionBus() {
  namespace fs = std::filesystem;
  const fs::path socket = dir_.path() / "bus";
  const fs::path config = dir_.path() / "session.conf";
  writeFile(config,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=" + socket.string() + "</listen>\n"
            "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"dbus-daemon", "--nofork", "--config-file=" + config.string()});
  // Ends on the socket or on the daemon's death, so a daemon that exits at once fails the next
  // check with its stderr instead of waiting for a socket that will not come.
  EXPECT_TRUE(runMainLoopUntil([&] { return fs::exists(socket) || !daemon_->running(); }));
  EXPECT_TRUE(daemon_->running()) << daemon_->stderrText();
  address_ = "unix:path=" + socket.string();
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

FakeBusService::FakeBusService(const char* name, const char* path, const char* xml, Handler handler)
    : handler_(std::move(handler)) {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // A new connection rather than GIO's shared one, so leave() drops this service without cutting
  // off other users of the bus in the process.
  connection_ = g_dbus_connection_new_for_address_sync(
      address,
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_free(address);
  EXPECT_TRUE(connection_);
  node_ = g_dbus_node_info_new_for_xml(xml, nullptr);
  // With no property functions set, GIO also sends Get and Set calls for properties declared in
  // the XML to onCall, under those method names.
  static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {}};
  registration_ = g_dbus_connection_register_object(connection_, path, node_->interfaces[0], &vtable, this, nullptr, nullptr);
  // The object is registered before the name is requested, so a client that sees the name appear
  // also finds the object.
  GVariant* r = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  EXPECT_TRUE(r);
  if (r) g_variant_unref(r);
}

FakeBusService::~FakeBusService() {
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
  g_dbus_node_info_unref(node_);
}

void FakeBusService::onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                            GVariant* parameters, GDBusMethodInvocation* call, gpointer self) {
  static_cast<FakeBusService*>(self)->handler_(method, parameters, call);
}

}  // namespace narvo::test
