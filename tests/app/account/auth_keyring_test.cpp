// The session over the desktop keyring: an unlocked gnome-keyring of an isolated session,
// reached through the secure-storage plug-in.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "app/core/secure/keyring_secure_storage.hpp"
#include "engine/view.hpp"
#include "plugins/secure_storage/secure_storage_plugin.hpp"
#include "tests/app/account/auth_test_support.hpp"

namespace narvo::account {
namespace {

using narvo::test::ScriptedReply;

// Each test runs against real keyring entries. The GTK window holds the view whose registrar hosts
// the plug-in, and keyring_ is a second way into the same keyring that goes around the session's
// own storage object.
class AuthKeyringTest : public test::AuthTest {
 protected:
  // The plug-in is registered before the base SetUp builds the session's storage, so a call
  // through that storage finds a handler.
  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window_), view_.widget());
    plugins::registerSecureStoragePlugin(*view_.registrarForPlugin(plugins::kSecureStoragePluginName));
    AuthTest::SetUp();
    // Keyring entries outlive a test. A leftover owner or token would change what the next sign-in
    // does, so each key is removed and waited for in turn.
    for (const auto& [key, value] : wait(keyring_.readAll({}))) wait(keyring_.remove(key, {}));
  }
  void TearDown() override {
    // The base TearDown lets transfers end and drops the session objects while the plug-in's
    // window still exists.
    AuthTest::TearDown();
    gtk_widget_destroy(window_);
  }
  std::optional<std::string> inKeyring(const std::string& key) { return wait(keyring_.read(key, {})); }

  engine::View view_{engine::Project("/tmp")};
  GtkWidget* window_ = nullptr;
  core::KeyringSecureStorage keyring_;
};

TEST_F(AuthKeyringTest, AStoredSessionIsRestoredAndAnExplicitSignOutLeavesOnlyTheOwner) {
  const std::string token = core::test::makeJwt(R"({"id":"u1","exp":1893456000})");
  store(core::kJwtTokenKey, token);
  store(core::kRefreshTokenKey, "refresh-1");
  store(kUserDataKey, R"({"id":"u1","name":"Stored"})");
  // The checks below read the keyring directly, so they mean something only if the session's store
  // really writes there and not to its file. Hence an ASSERT.
  ASSERT_EQ(inKeyring(core::kJwtTokenKey), token) << "the store serves the keyring";

  server.on("GET", "/auth/me", ScriptedReply{.body = R"({"id":"u1","name":"Fresh"})"});
  finish(auth().tryAutoLogin(true));
  ASSERT_TRUE(auth().user());
  EXPECT_EQ(auth().user()->at("name").asString(), "Fresh");
  EXPECT_EQ(nlohmann::json::parse(*inKeyring(kUserDataKey))["name"], "Fresh");
  // The test never stored an owner: the sign-in wrote it from the user's id.
  EXPECT_EQ(inKeyring(kDonoDosDadosLocaisKey), "u1");

  server.on("POST", "/auth/logout", ScriptedReply{.body = "{}"});
  finish(auth().logout());
  for (const char* key : {core::kJwtTokenKey, core::kRefreshTokenKey, core::kJwtExpiresAtKey, kUserDataKey}) {
    EXPECT_FALSE(inKeyring(key)) << key;
  }
  EXPECT_EQ(inKeyring(kDonoDosDadosLocaisKey), "u1");
}

}  // namespace
}  // namespace narvo::account
