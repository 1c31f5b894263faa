/*
 * Holds at most one screensaver inhibition over D-Bus and keeps it in step with the latest wish.
 * manterTelaAcesa records the wish and sends an asynchronous Inhibit; onInhibited stores the
 * cookie, or gives it straight back when the wish has changed meanwhile; liberarTelaAcesa gives
 * back a stored one. The Pending record belongs to the call, not to the lock, so a reply can be
 * handled after the lock is destroyed.
 */
#include "app/playback/screen_awake_lock.hpp"

#include <utility>

#include "app/core/async/main_thread.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/glib_handles.hpp"

namespace narvo::playback {

namespace {
constexpr const char* kTelaAcesaLog = "TelaAcesa";

// Drops a reference once what was sent on the connection is written: the last reference may
// close it, and a closed connection sends nothing.
void unrefAfterFlush(GDBusConnection* connection) {
  g_dbus_connection_flush(
      connection, nullptr,
      +[](GObject* c, GAsyncResult* result, gpointer) {
        g_dbus_connection_flush_finish(G_DBUS_CONNECTION(c), result, nullptr);
        g_object_unref(c);
      },
      nullptr);
}
}  // namespace

// One Inhibit call in flight; outlives the lock if the lock goes first.
struct ScreenAwakeLock::Pending {
  // Set to null by the lock's destructor, which tells onInhibited not to touch the lock.
  ScreenAwakeLock* owner;
  // A reference of its own, so a late cookie can still be released after the lock has dropped its
  // connection.
  GDBusConnection* connection;
};

ScreenAwakeLock& ScreenAwakeLock::instance() {
  static ScreenAwakeLock lock;
  return lock;
}

ScreenAwakeLock::ScreenAwakeLock(GDBusConnection* connection) : connection_(connection) {
  if (connection_) g_object_ref(connection_);
}

ScreenAwakeLock::~ScreenAwakeLock() {
  // Goes first, while connection_ is still held; the flush below then writes the UnInhibit before
  // the reference is dropped.
  liberarTelaAcesa();
  if (pending_) pending_->owner = nullptr;  // its cookie is released when it arrives
  if (connection_) unrefAfterFlush(connection_);
}

GDBusConnection* ScreenAwakeLock::bus() {
  if (!connection_) {
    GError* raw = nullptr;
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    if (const core::GlibError error{raw}) {
      core::Logger::warning(std::string("no session bus for the screensaver: ") + error->message, kTelaAcesaLog);
    }
  }
  return connection_;
}

void ScreenAwakeLock::manterTelaAcesa(const std::string& motivo) {
  core::assertMainThread();
  wanted_ = true;
  // A call in flight is enough, because its reply reads wanted_: keep, release, keep before the
  // reply still ends with one inhibition.
  if (cookie_ || requesting_) return;
  GDBusConnection* connection = bus();
  // wanted_ stays true without a bus, and the next call tries to open it again.
  if (!connection) return;
  requesting_ = true;
  pending_ = new Pending{this, G_DBUS_CONNECTION(g_object_ref(connection))};
  g_dbus_connection_call(connection, kScreenSaverName, kScreenSaverPath, kScreenSaverName, "Inhibit",
                         g_variant_new("(ss)", "Narvo Player", motivo.c_str()), G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &ScreenAwakeLock::onInhibited, pending_);
}

void ScreenAwakeLock::onInhibited(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* raw = nullptr;
  const core::GlibVariant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
  const core::GlibError error(raw);
  // Optional rather than a bare number, so a cookie of 0 still counts as one.
  std::optional<std::uint32_t> cookie;
  if (reply) {
    guint32 value = 0;
    g_variant_get(reply.get(), "(u)", &value);
    cookie = value;
  } else {
    core::Logger::warning(std::string("screensaver Inhibit failed: ") + (error ? error->message : "?"), kTelaAcesaLog);
  }
  ScreenAwakeLock* owner = pending->owner;
  if (owner) {
    owner->pending_ = nullptr;
    owner->requesting_ = false;
    // After a release during the call wanted_ is false here: the cookie goes straight back and
    // cookie_ stays empty.
    if (cookie && owner->wanted_) owner->cookie_ = cookie;
    else if (cookie) owner->unInhibit(*cookie);
  } else if (cookie) {
    // The lock is gone: nobody may keep the display awake any more.
    g_dbus_connection_call(pending->connection, kScreenSaverName, kScreenSaverPath, kScreenSaverName, "UnInhibit",
                           g_variant_new("(u)", *cookie), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr, nullptr);
  }
  unrefAfterFlush(pending->connection);
  delete pending;
}

void ScreenAwakeLock::unInhibit(std::uint32_t cookie) {
  if (!connection_) return;
  g_dbus_connection_call(connection_, kScreenSaverName, kScreenSaverPath, kScreenSaverName, "UnInhibit",
                         g_variant_new("(u)", cookie), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr, nullptr);
}

void ScreenAwakeLock::liberarTelaAcesa() {
  wanted_ = false;
  // The exchange empties cookie_ before the call goes out, so a second release finds nothing to
  // send.
  if (std::optional<std::uint32_t> cookie = std::exchange(cookie_, std::nullopt)) unInhibit(*cookie);
}

}  // namespace narvo::playback
