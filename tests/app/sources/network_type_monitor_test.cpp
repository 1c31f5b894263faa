/*
 * Checks how active connections become a network type and how that type stretches the guide
 * client's time limits. The pure conversions are tested from tables; the rest runs against a fake
 * NetworkManager on a private bus. A reading travels from the fake's property replies and change
 * signals into the monitor, and from there into each request the guide client sends. The fake
 * answers on the test's own main loop, so the tests wait by running that loop. The fake must have
 * its connections set before a monitor starts, since the first reading takes whatever is there.
 */
#include "app/sources/network_type_monitor.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <map>

#include "app/core/net/http_hook.hpp"
#include "app/sources/epg_service.hpp"
#include "app/core/net/http_client.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/sources/epg_service_test_access.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/session_bus.hpp"

// The monitor's last reading, as the tests read it: test support, outside the product class.
namespace narvo::sources::test {

// Reading the type directly matters because none and other share the same limits, so the timeouts
// alone could not tell them apart.
struct NetworkTypeMonitorTestAccess {
  // wifi until the first reading.
  static NetworkQuality currentType(const NetworkTypeMonitor& m) { return m.currentType_; }
};

}  // namespace narvo::sources::test

namespace narvo::sources {
namespace {

using namespace std::chrono_literals;
using MonitorAccess = narvo::sources::test::NetworkTypeMonitorTestAccess;
using GuideAccess = narvo::sources::test::EpgServiceTestAccess;

TEST(NetworkQualityTest, KindsToTypeAndScaledLimits) {
  using K = ConnectionKind;
  struct Case {
    std::vector<K> kinds;
    NetworkQuality type;
    long connectMs, receiveMs;
  };
  // Precedence decides, not list position: ethernet wins although it comes second, and vpn gives
  // way to wifi. An empty list means other, while an explicit none stays none. The limits keep one
  // ratio per type, for example ethernet against wifi is 12/20 for connecting and 72/120 for
  // receiving, both 0.6.
  const Case cases[] = {
      {{K::wifi, K::ethernet}, NetworkQuality::ethernet, 12'000, 72'000},
      {{K::vpn, K::wifi}, NetworkQuality::wifi, 20'000, 120'000},
      {{K::vpn}, NetworkQuality::vpn, 26'000, 156'000},
      {{K::mobile, K::bluetooth}, NetworkQuality::mobile, 36'000, 216'000},
      {{K::bluetooth}, NetworkQuality::other, 40'000, 240'000},
      {{K::satellite}, NetworkQuality::other, 40'000, 240'000},
      {{}, NetworkQuality::other, 40'000, 240'000},
      {{K::none}, NetworkQuality::none, 40'000, 240'000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(networkQualityFrom(c.kinds), c.type);
    const double f = timeoutFactor(c.type);
    EXPECT_EQ(scaledTimeout(kGuideConnectTimeout, f).count(), c.connectMs);
    EXPECT_EQ(scaledTimeout(kGuideReceiveTimeout, f).count(), c.receiveMs);
  }
  EXPECT_EQ(scaledTimeout(5ms, 1.3).count(), 7);  // 6.5 rounds away from zero
  EXPECT_EQ(connectionKindFromNetworkManagerType("802-3-ethernet"), K::ethernet);
  EXPECT_EQ(connectionKindFromNetworkManagerType("802-11-wireless"), K::wifi);
  EXPECT_EQ(connectionKindFromNetworkManagerType("wireguard"), K::vpn);
  EXPECT_EQ(connectionKindFromNetworkManagerType("gsm"), K::mobile);
  EXPECT_EQ(connectionKindFromNetworkManagerType("bluetooth"), K::bluetooth);
  // A type name without a mapping of its own falls back to other.
  EXPECT_EQ(connectionKindFromNetworkManagerType("dummy"), K::other);
}

// The order of the interfaces matters: the fake registers its root object with entry 0 and each
// active connection with entry 1.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.NetworkManager">
    <property name="ActiveConnections" type="ao" access="read"/>
    <property name="State" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.NetworkManager.Connection.Active">
    <property name="Type" type="s" access="read"/>
  </interface>
</node>)";

// NetworkManager's root object and its active connections, on a private bus, served on the
// test's main loop.
class FakeNetworkManager {
 public:
  // The blocking calls here are answered by the bus daemon, so they need no running main loop.
  // Property reads from the monitor do need one.
  explicit FakeNetworkManager(const std::string& address) {
    GError* error = nullptr;
    // A bus address needs both flags: the first authenticates as a client, the second makes GIO
    // say hello to the daemon and obtain a unique name, without which RequestName could not work.
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    connection_ = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
    if (!connection_) throw std::runtime_error(error->message);
    info_ = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.NetworkManager", 0u), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) throw std::runtime_error(error->message);
    g_variant_unref(reply);
    // The two null handlers are for method calls and property writes; the interfaces declare
    // neither. GIO answers the standard property calls through getProperty.
    static const GDBusInterfaceVTable vtable = {nullptr, &FakeNetworkManager::getProperty, nullptr, {}};
    root_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/NetworkManager", info_->interfaces[0],
                                              &vtable, this, nullptr, &error);
  }
  ~FakeNetworkManager() {
    // Objects go before the connection closes, because each registration holds a plain pointer to
    // this fake.
    for (const auto& [path, id] : active_) g_dbus_connection_unregister_object(connection_, id);
    g_dbus_connection_unregister_object(connection_, root_);
    g_dbus_node_info_unref(info_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }

  // Replaces the active connections by ones of these NetworkManager types and announces it.
  void setConnections(const std::vector<std::string>& types) {
    for (const auto& [path, id] : active_) g_dbus_connection_unregister_object(connection_, id);
    active_.clear();
    types_.clear();
    static const GDBusInterfaceVTable vtable = {nullptr, &FakeNetworkManager::getProperty, nullptr, {}};
    for (const std::string& type : types) {
      // The serial keeps growing, so a path is not reused: three types first take 1 to 3, and two
      // types in the next call take 4 and 5. A reading of an old path can't be mistaken for a new
      // connection.
      const std::string path = "/org/freedesktop/NetworkManager/ActiveConnection/" + std::to_string(++serial_);
      types_[path] = type;
      active_[path] = g_dbus_connection_register_object(connection_, path.c_str(), info_->interfaces[1], &vtable, this,
                                                        nullptr, nullptr);
    }
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "ActiveConnections", activeConnections());
    // A null destination broadcasts the signal. The null at the end of the tuple stands for an
    // empty list of invalidated properties, and building the tuple consumes the changed builder.
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/NetworkManager", "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", "org.freedesktop.NetworkManager", &changed, nullptr), nullptr);
  }
  int typeReads() const { return typeReads_; }

 private:
  GVariant* activeConnections() {
    GVariantBuilder paths;
    g_variant_builder_init(&paths, G_VARIANT_TYPE("ao"));
    // Paths come out in the map's text order, not necessarily in the order the types were given.
    for (const auto& [path, id] : active_) g_variant_builder_add(&paths, "o", path.c_str());
    return g_variant_builder_end(&paths);
  }
  // Serves both interfaces. Type is the one declared property left after the two name checks, so
  // whatever reaches the end counts as a type read, and the object path tells which connection is
  // meant.
  static GVariant* getProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* name,
                               GError**, gpointer data) {
    auto* self = static_cast<FakeNetworkManager*>(data);
    if (g_strcmp0(name, "ActiveConnections") == 0) return self->activeConnections();
    // Derived from the same map as the connection list, so the two properties can't disagree.
    if (g_strcmp0(name, "State") == 0) return g_variant_new_uint32(self->active_.empty() ? 20 : 70);
    ++self->typeReads_;
    return g_variant_new_string(self->types_[path].c_str());
  }

  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  guint root_ = 0;
  std::map<std::string, guint> active_;
  std::map<std::string, std::string> types_;
  int serial_ = 0;
  int typeReads_ = 0;
};

class NetworkTypeMonitorTest : public core::test::AsyncTest {
 protected:
  // Runs the main loop while it checks, since the change signal and the fake's replies are
  // delivered there; a plain sleep would leave them undelivered.
  bool waitForType(NetworkTypeMonitor& m, NetworkQuality type) {
    return narvo::test::runMainLoopUntil([&] { return MonitorAccess::currentType(m) == type; }, 5s);
  }
  // As a fixture member the bus is created anew for each test and outlives the fakes and monitors,
  // which are locals of the test body.
  narvo::test::PrivateSessionBus bus;
};

TEST_F(NetworkTypeMonitorTest, FollowsNetworkManagerOverTheBus) {
  FakeNetworkManager nm(bus.address());
  nm.setConnections({"802-11-wireless", "802-3-ethernet", "loopback"});
  NetworkTypeMonitor monitor(NetworkTypeMonitor::Options{bus.address()});
  EXPECT_EQ(MonitorAccess::currentType(monitor), NetworkQuality::wifi);  // before the first reading
  wait(monitor.start());
  EXPECT_EQ(MonitorAccess::currentType(monitor), NetworkQuality::ethernet);
  EXPECT_EQ(monitor.connectTimeoutFor(), 12s);
  // Compared with a snapshot rather than a fixed number, so the test doesn't depend on how many
  // reads one reading takes.
  const int reads = nm.typeReads();
  wait(monitor.start());  // once per monitor: no second reading, no second subscription
  EXPECT_EQ(nm.typeReads(), reads);

  // Each expected type differs from the one before it, beginning with ethernet from the first
  // reading, so a stale value can't satisfy the wait. The empty list must end as none here,
  // although networkQualityFrom gives other for no kinds.
  const std::pair<std::vector<std::string>, NetworkQuality> steps[] = {
      {{"vpn", "802-11-wireless"}, NetworkQuality::wifi},
      {{"vpn"}, NetworkQuality::vpn},
      {{"gsm"}, NetworkQuality::mobile},
      {{"bluetooth"}, NetworkQuality::other},
      {{}, NetworkQuality::none},
  };
  for (const auto& [types, type] : steps) {
    nm.setConnections(types);
    EXPECT_TRUE(waitForType(monitor, type)) << static_cast<int>(type);
  }
  // The last step left the type at none, which has the same 240 s limit as other.
  EXPECT_EQ(monitor.receiveTimeoutFor(), 240s);
}

TEST_F(NetworkTypeMonitorTest, WithoutNetworkManagerTheTypeStaysWifi) {
  // The bus works but nobody owns NetworkManager's name on it. Starting must still finish and
  // count as started.
  NetworkTypeMonitor absent(NetworkTypeMonitor::Options{bus.address()});
  wait(absent.start());
  EXPECT_TRUE(absent.started());
  EXPECT_EQ(MonitorAccess::currentType(absent), NetworkQuality::wifi);
  // Here even the connection to the bus fails, and start must complete all the same.
  NetworkTypeMonitor broken(NetworkTypeMonitor::Options{"unix:path=/nonexistent/bus"});
  wait(broken.start());
  EXPECT_EQ(MonitorAccess::currentType(broken), NetworkQuality::wifi);
}

// Records what the guide client's earlier hooks made of a request.
struct RecordingHook : core::HttpHook {
  std::vector<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> seen;
  core::Task<RequestStep> onRequest(core::HttpRequest request) override {
    // A missing limit is recorded as zero, so it shows up as a failed comparison instead of an
    // exception. The values are read before the request is moved on.
    seen.emplace_back(request.connectTimeout.value_or(0ms), request.receiveTimeout.value_or(0ms));
    co_return RequestStep{std::move(request), std::nullopt};
  }
};

TEST_F(NetworkTypeMonitorTest, TheGuideClientScalesItsLimitsOnEveryRequest) {
  FakeNetworkManager nm(bus.address());
  nm.setConnections({"802-3-ethernet"});
  NetworkTypeMonitor monitor(NetworkTypeMonitor::Options{bus.address()});
  core::HttpTransport transport{core::HttpTransport::Options{.reuseConnections = false}};
  // The service gets plain pointers to the transport and the monitor, so both are declared earlier
  // and are destroyed after it.
  EpgService service(EpgServiceOptions{.transport = &transport, .network = &monitor});
  auto hook = std::make_shared<RecordingHook>();
  GuideAccess::guideHttpClient(service).addHook(hook);
  narvo::test::LoopbackServer server;
  server.on("GET", "/g", narvo::test::ScriptedReply{.body = "x", .contentType = "text/plain"});

  // Sent before the monitor starts, so the wifi default applies.
  wait(GuideAccess::guideHttpClient(service).get(server.url("/g")));
  wait(monitor.start());
  wait(GuideAccess::guideHttpClient(service).get(server.url("/g")));
  nm.setConnections({"gsm"});
  // Stops the test on failure, because a request sent before the change arrives would still carry
  // the ethernet limits.
  ASSERT_TRUE(waitForType(monitor, NetworkQuality::mobile));
  wait(GuideAccess::guideHttpClient(service).get(server.url("/g")));
  ASSERT_EQ(hook->seen.size(), 3u);
  // One client gave three results, 20/120 s, 12/72 s and 36/216 s, so the limits are worked out
  // per request and not fixed when the service is built.
  EXPECT_EQ(hook->seen[0], std::make_pair(std::chrono::milliseconds(20s), std::chrono::milliseconds(120s)));
  EXPECT_EQ(hook->seen[1], std::make_pair(std::chrono::milliseconds(12s), std::chrono::milliseconds(72s)));
  EXPECT_EQ(hook->seen[2], std::make_pair(std::chrono::milliseconds(36s), std::chrono::milliseconds(216s)));
}

}  // namespace
}  // namespace narvo::sources
