#pragma once
// A private D-Bus session bus with no activatable services, for tests that must not reach the
// test run's own session bus (which would start services such as gnome-keyring on demand).
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::test {

// Call before anything in the process opens the session bus: GIO keeps the first one.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  const std::string& address() const { return address_; }

 private:
  TempDir dir_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
};

// A D-Bus service of the test on the session bus, on a connection of its own that owns `name`;
// calls of the one interface in `xml` go to the handler (main loop).
class FakeBusService {
 public:
  using Handler = std::function<void(const char* method, GVariant* parameters, GDBusMethodInvocation* call)>;
  FakeBusService(const char* name, const char* path, const char* xml, Handler handler);
  ~FakeBusService();
  FakeBusService(const FakeBusService&) = delete;
  FakeBusService& operator=(const FakeBusService&) = delete;
  GDBusConnection* connection() const { return connection_; }
  // Leaves the bus (and with it the name), as a crashing service would.
  void leave() { g_dbus_connection_close(connection_, nullptr, nullptr, nullptr); }

 private:
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                     GDBusMethodInvocation* call, gpointer self);
  Handler handler_;
  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  guint registration_ = 0;
};

}  // namespace narvo::test
