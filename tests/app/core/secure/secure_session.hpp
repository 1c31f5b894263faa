#pragma once
// What the secure-store tests against real services share: a window whose view hosts the
// secure-storage plug-in, a private D-Bus session bus with no activatable services (the test
// run's own bus would start gnome-keyring on demand), and a Secret Service that owns its name
// on that bus but never answers.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/view.hpp"
#include "plugins/secure_storage/secure_storage_plugin.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/session_bus.hpp"

namespace narvo::core::test {

class PluginWindowTest : public AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window_), view_.widget());
    plugins::registerSecureStoragePlugin(*view_.registrarForPlugin(plugins::kSecureStoragePluginName));
  }
  void TearDown() override {
    gtk_widget_destroy(window_);
    AsyncTest::TearDown();
  }

  engine::View view_{engine::Project("/tmp")};
  GtkWidget* window_ = nullptr;
};

using narvo::test::PrivateSessionBus;

// Owns org.freedesktop.secrets and drops every call made to it, so callers wait for an answer
// that never comes. The dropping happens on GDBus's own thread: no main loop needed.
class HangingSecretService {
 public:
  explicit HangingSecretService(const std::string& address) {
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection_) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    g_dbus_connection_add_filter(connection_, &HangingSecretService::dropCalls, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.secrets", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!reply) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    EXPECT_EQ(result, 1u) << "not the primary owner of org.freedesktop.secrets";
  }
  ~HangingSecretService() {
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
  }
  HangingSecretService(const HangingSecretService&) = delete;
  HangingSecretService& operator=(const HangingSecretService&) = delete;

 private:
  static GDBusMessage* dropCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
      g_object_unref(message);
      return nullptr;
    }
    return message;
  }
  GDBusConnection* connection_ = nullptr;
};

}  // namespace narvo::core::test
