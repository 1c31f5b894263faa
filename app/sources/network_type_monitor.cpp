/*
 * Keeps a current network quality, read from NetworkManager over D-Bus, and stretches or shortens
 * the guide timeouts by it. start() opens the bus, then a proxy, takes a first reading and only
 * then listens for property changes, each of which starts another reading. A reading asks every
 * active connection for its type, maps the types to kinds and lets networkQualityFrom pick one.
 * The GIO calls become awaitable tasks through Pending. A failed reading leaves the previous
 * quality in place.
 */
#include "app/sources/network_type_monitor.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/core/async/completer.hpp"
#include "app/core/platform/glib_handles.hpp"

namespace narvo::sources {

namespace {

constexpr const char* kNmName = "org.freedesktop.NetworkManager";
constexpr const char* kNmPath = "/org/freedesktop/NetworkManager";
constexpr const char* kNmInterface = "org.freedesktop.NetworkManager";
constexpr const char* kActiveInterface = "org.freedesktop.NetworkManager.Connection.Active";

// Carries a GError's message through a Task as an exception. readKinds catches just this type when
// a single connection cannot be read.
class BusError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A GAsyncReadyCallback that completes a Completer, and the pointer it travels as.
template <class T>
struct Pending {
  core::Completer<T> completer;
  // Each GIO call has its own finish function; storing it here lets one callback serve them all.
  T (*finish)(GObject*, GAsyncResult*, GError**);
  static void done(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back the object that openBus, openProxy or activeConnectionType released as a raw
    // pointer, so it is freed on success and on failure.
    std::unique_ptr<Pending> self(static_cast<Pending*>(data));
    GError* raw = nullptr;
    T value = self->finish(source, result, &raw);
    if (const core::GlibError error{raw}) {
      self->completer.fail(std::make_exception_ptr(BusError(error->message)));
      return;
    }
    self->completer.complete(value);
  }
};

GDBusConnection* finishConnection(GObject* source, GAsyncResult* result, GError** error) {
  (void)source;
  return g_dbus_connection_new_for_address_finish(result, error);
}
GDBusConnection* finishBusGet(GObject*, GAsyncResult* result, GError** error) { return g_bus_get_finish(result, error); }
GDBusProxy* finishProxy(GObject*, GAsyncResult* result, GError** error) { return g_dbus_proxy_new_finish(result, error); }
// The source object of a D-Bus call is the connection it was made on, which its finish function
// needs.
GVariant* finishCall(GObject* source, GAsyncResult* result, GError** error) {
  return g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error);
}

core::Task<GDBusConnection*> openBus(std::string address) {
  auto* pending = new Pending<GDBusConnection*>{{}, address.empty() ? &finishBusGet : &finishConnection};
  // The task is taken before the call starts, because from then on pending belongs to the
  // callback.
  core::Task<GDBusConnection*> task = pending->completer.task();
  // An empty address means the system bus.
  if (address.empty()) {
    g_bus_get(G_BUS_TYPE_SYSTEM, nullptr, &Pending<GDBusConnection*>::done, pending);
  } else {
    // MESSAGE_BUS_CONNECTION makes GDBus send the Hello message a bus expects before other calls;
    // AUTHENTICATION_CLIENT picks the client's side of the handshake.
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    g_dbus_connection_new_for_address(address.c_str(), flags, nullptr, nullptr, &Pending<GDBusConnection*>::done, pending);
  }
  return task;
}

core::Task<GDBusProxy*> openProxy(GDBusConnection* connection) {
  auto* pending = new Pending<GDBusProxy*>{{}, &finishProxy};
  core::Task<GDBusProxy*> task = pending->completer.task();
  // Without auto-start the proxy is created even when NetworkManager is not running, hence the
  // name owner test in readKinds. Creating it also loads the properties, which readKinds then
  // takes from the cache.
  g_dbus_proxy_new(connection, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, nullptr, kNmName, kNmPath, kNmInterface, nullptr,
                   &Pending<GDBusProxy*>::done, pending);
  return task;
}

core::Task<GVariant*> activeConnectionType(GDBusConnection* connection, std::string path) {
  auto* pending = new Pending<GVariant*>{{}, &finishCall};
  core::Task<GVariant*> task = pending->completer.task();
  // Properties.Get wraps its answer in a variant, so the reply type is "(v)". GDBus turns a reply
  // of another type into an error. The call gives up after 5,000 ms.
  g_dbus_connection_call(connection, kNmName, path.c_str(), "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kActiveInterface, "Type"), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &Pending<GVariant*>::done, pending);
  return task;
}

}  // namespace

struct NetworkTypeMonitor::Bus {
  core::GlibObject<GDBusConnection> connection;
  core::GlibObject<GDBusProxy> proxy;  // released before the connection
  gulong changed = 0;
  std::uint64_t readings = 0;  // the latest reading started; only it may set the type
  // The handler holds a raw pointer to the monitor, so it is disconnected before the proxy is
  // released. changed stays 0 until start() has connected it.
  ~Bus() {
    if (proxy && changed) g_signal_handler_disconnect(proxy.get(), changed);
  }
};

// The order of the tests is the ranking: wifi with vpn gives wifi. An empty list, or bluetooth
// alone, gives other.
NetworkQuality networkQualityFrom(const std::vector<ConnectionKind>& kinds) {
  auto has = [&](ConnectionKind k) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); };
  if (has(ConnectionKind::ethernet)) return NetworkQuality::ethernet;
  if (has(ConnectionKind::wifi)) return NetworkQuality::wifi;
  if (has(ConnectionKind::vpn)) return NetworkQuality::vpn;
  if (has(ConnectionKind::mobile)) return NetworkQuality::mobile;
  if (has(ConnectionKind::none)) return NetworkQuality::none;
  return NetworkQuality::other;
}

double timeoutFactor(NetworkQuality quality) {
  switch (quality) {
    case NetworkQuality::wifi: return 1.0;
    case NetworkQuality::mobile: return 1.8;
    case NetworkQuality::ethernet: return 0.6;
    case NetworkQuality::vpn: return 1.3;
    case NetworkQuality::other:
    case NetworkQuality::none: return 2.0;
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new one is not handled.
  return 2.0;
}

std::chrono::milliseconds scaledTimeout(std::chrono::milliseconds base, double factor) {
  // Rounds to the nearest millisecond instead of cutting: 1,001 ms by 0.6 is 600.6 and gives 601.
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::round(static_cast<double>(base.count()) * factor)));
}

ConnectionKind connectionKindFromNetworkManagerType(const std::string& type) {
  if (type == "802-3-ethernet" || type == "bond" || type == "bridge" || type == "vlan" || type == "team" ||
      type == "infiniband" || type == "veth")
    return ConnectionKind::ethernet;
  if (type == "802-11-wireless" || type == "wifi-p2p" || type == "802-11-olpc-mesh") return ConnectionKind::wifi;
  if (type == "vpn" || type == "wireguard") return ConnectionKind::vpn;
  if (type == "gsm" || type == "cdma" || type == "wimax") return ConnectionKind::mobile;
  if (type == "bluetooth") return ConnectionKind::bluetooth;
  // The comparison is exact and case-sensitive, and an unknown type lands here. readKinds filters
  // out "loopback" beforehand.
  return ConnectionKind::other;
}

NetworkTypeMonitor& NetworkTypeMonitor::instance() {
  static NetworkTypeMonitor* monitor = new NetworkTypeMonitor();  // kept for the run
  return *monitor;
}

NetworkTypeMonitor::NetworkTypeMonitor(Options options) : options_(std::move(options)) {}

// Revoking the token tells a start() or readKinds() still waiting on the bus that the monitor is
// gone, so its alive test can end it.
NetworkTypeMonitor::~NetworkTypeMonitor() { lifetime_.revoke(); }

std::chrono::milliseconds NetworkTypeMonitor::connectTimeoutFor() const {
  // Uses the type known at the moment of the call; a later network change does not alter a timeout
  // already handed out.
  return scaledTimeout(kGuideConnectTimeout, timeoutFactor(currentType_));
}

std::chrono::milliseconds NetworkTypeMonitor::receiveTimeoutFor() const {
  return scaledTimeout(kGuideReceiveTimeout, timeoutFactor(currentType_));
}

core::Task<void> NetworkTypeMonitor::start() {
  if (started_) co_return;
  started_ = true;  // before any wait: a second call meanwhile does nothing
  const core::LifetimeToken alive = lifetime_.token();
  try {
    // Held in a local until alive is tested, so the connection is released even if the monitor
    // went away during the wait.
    core::GlibObject<GDBusConnection> connection(co_await openBus(options_.busAddress));
    if (!alive) co_return;
    bus_ = std::make_unique<Bus>();
    bus_->connection = std::move(connection);
    core::GlibObject<GDBusProxy> proxy(co_await openProxy(bus_->connection.get()));
    if (!alive) co_return;
    bus_->proxy = std::move(proxy);
    co_await readKinds();
    if (!alive) co_return;
    // The unary plus turns the lambda into a plain function pointer, which G_CALLBACK can cast. A
    // signal handler cannot wait, so the reading runs detached.
    auto onChange = +[](GDBusProxy*, GVariant*, GStrv, gpointer self) {
      core::detach(static_cast<NetworkTypeMonitor*>(self)->readKinds(), "NetworkTypeMonitor.readKinds");
    };
    bus_->changed = g_signal_connect(bus_->proxy.get(), "g-properties-changed", G_CALLBACK(onChange), this);
  } catch (...) {
    // Ignored: the last known type stays in force.
  }
}

core::Task<void> NetworkTypeMonitor::readKinds() {
  if (!bus_ || !bus_->proxy) co_return;
  const core::LifetimeToken alive = lifetime_.token();
  // Readings can overlap: if reading 2 starts while reading 1 waits for a reply, reading 1 finds 1
  // != 2 at the end and leaves the type alone.
  const std::uint64_t reading = ++bus_->readings;
  if (!core::GlibText(g_dbus_proxy_get_name_owner(bus_->proxy.get()))) throw BusError("NetworkManager is not on the bus");
  const core::GlibVariant active(g_dbus_proxy_get_cached_property(bus_->proxy.get(), "ActiveConnections"));
  if (!active) throw BusError("no ActiveConnections");
  std::vector<std::string> paths;
  if (g_variant_is_of_type(active.get(), G_VARIANT_TYPE("ao"))) {
    GVariantIter iter;
    const gchar* path = nullptr;
    // "&o" lends pointers into active, so each path is copied into a string of its own.
    g_variant_iter_init(&iter, active.get());
    while (g_variant_iter_next(&iter, "&o", &path)) paths.emplace_back(path);
  }

  std::vector<ConnectionKind> kinds;
  for (const std::string& path : paths) {
    core::GlibVariant reply;
    try {
      reply.reset(co_await activeConnectionType(bus_->connection.get(), path));
    } catch (const BusError&) {
      continue;  // the connection went away meanwhile
    }
    if (!alive) co_return;
    GVariant* raw = nullptr;
    // Unpacks the outer tuple; "v" hands over a new reference, which value then owns.
    g_variant_get(reply.get(), "(v)", &raw);
    const core::GlibVariant value(raw);
    if (value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) {
      const std::string type = g_variant_get_string(value.get(), nullptr);
      // Loopback says nothing about the way out. If it is the only active connection, kinds stays
      // empty and the quality becomes other.
      if (type != "loopback") kinds.push_back(connectionKindFromNetworkManagerType(type));
    }
    if (!bus_) co_return;
  }
  // Decided by paths, not kinds: connections that are listed but could not be read give other, not
  // none.
  if (paths.empty()) kinds.push_back(ConnectionKind::none);
  if (!alive || !bus_ || reading != bus_->readings) co_return;  // a newer reading decides
  currentType_ = networkQualityFrom(kinds);
}

}  // namespace narvo::sources
