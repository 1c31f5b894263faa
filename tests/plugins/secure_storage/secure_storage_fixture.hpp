#pragma once
// A window hosting the secure storage plug-in, and the application end of its channel.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "engine/method_channel.hpp"
#include "engine/view.hpp"
#include "plugins/secure_storage/secure_storage_plugin.hpp"
#include "tests/support/main_loop.hpp"

namespace narvo::engine {
// Readable values in failure messages.
inline void PrintTo(const EncodableValue& value, std::ostream* os) { *os << toDebugString(value); }
}  // namespace narvo::engine

namespace narvo::plugins {

class SecureStorageFixture : public testing::Test {
 protected:
  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window_), view_.widget());
    registerSecureStoragePlugin(*view_.registrarForPlugin(kSecureStoragePluginName));
  }
  void TearDown() override { gtk_widget_destroy(window_); }

  // Invokes and waits; a reply that does not come within the limit is a "timeout" error.
  engine::MethodResponse call(const std::string& method, const engine::EncodableValue& args = {},
                              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::optional<engine::MethodResponse> response;
    app_.invokeMethod(method, args, [&](engine::MethodResponse r) { response = std::move(r); });
    if (!test::runMainLoopUntil([&] { return response.has_value(); }, limit))
      return engine::MethodError{"timeout", "no reply to " + method, {}};
    return *response;
  }

  static std::string errorCode(const engine::MethodResponse& r) {
    const auto* e = std::get_if<engine::MethodError>(&r);
    return e ? e->code : "(no error)";
  }
  // The reply value; an error reply fails the test and gives a marker string.
  static engine::EncodableValue valueOf(const engine::MethodResponse& r) {
    if (const auto* v = std::get_if<engine::EncodableValue>(&r)) return *v;
    if (const auto* e = std::get_if<engine::MethodError>(&r)) ADD_FAILURE() << e->code << ": " << e->message;
    else ADD_FAILURE() << "not implemented";
    return "(failed)";
  }

  engine::View view_{engine::Project("/tmp")};
  GtkWidget* window_ = nullptr;
  engine::MethodChannel app_{engine::BinaryMessenger::applicationEnd(), kSecureStorageChannel};
};

}  // namespace narvo::plugins
