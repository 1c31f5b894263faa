#pragma once
// A window hosting the secure storage plug-in, and the application end of its channel.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <ostream>
#include <string>

#include "engine/method_channel.hpp"
#include "engine/view.hpp"
#include "plugins/secure_storage/secure_storage_plugin.hpp"
#include "tests/support/channel_call.hpp"

namespace narvo::engine {
// Readable values in failure messages.
inline void PrintTo(const EncodableValue& value, std::ostream* os) { *os << toDebugString(value); }
}  // namespace narvo::engine

namespace narvo::plugins {

using test::errorCode;

class SecureStorageFixture : public testing::Test {
 protected:
  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window_), view_.widget());
    registerSecureStoragePlugin(*view_.registrarForPlugin(kSecureStoragePluginName));
  }
  void TearDown() override { gtk_widget_destroy(window_); }

  // Invokes and waits; a reply that does not come within the limit fails the test.
  engine::MethodResponse call(const std::string& method, const engine::EncodableValue& args = {},
                              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return test::callAndWait(app_, method, args, limit);
  }

  // The reply value; an error reply fails the test and gives a marker string.
  static engine::EncodableValue valueOf(const engine::MethodResponse& r) { return test::successValue(r, {}, "(failed)"); }

  engine::View view_{engine::Project("/tmp")};
  GtkWidget* window_ = nullptr;
  engine::MethodChannel app_{engine::BinaryMessenger::applicationEnd(), kSecureStorageChannel};
};

}  // namespace narvo::plugins
