// Against a real gnome-keyring with an unlocked login keyring (the KEYRING test session).
#include <libsecret/secret.h>

#include <vector>

#include "tests/plugins/secure_storage/secure_storage_fixture.hpp"

namespace narvo::plugins {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;

// The layout other tools see in the keyring; written out here so a change to it shows.
const SecretSchema kSchema = {"com.narvo.player.SecureStorage",
                              SECRET_SCHEMA_NONE,
                              {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
// Uses the same attribute name as the application's schema, so the schema name is what tells the
// two kinds of item apart.
const SecretSchema kOtherSchema = {"org.example.OtherApp",
                                   SECRET_SCHEMA_NONE,
                                   {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};

// The tests share one keyring that outlasts each of them, so they must not run against it at the
// same time.
class SecureStorageTest : public SecureStorageFixture {
 protected:
  // The base set-up comes first, because the clean-up below already talks to the registered
  // plug-in. It empties the store before a test rather than after, so leftovers of a failed test
  // do no harm.
  void SetUp() override {
    SecureStorageFixture::SetUp();
    // Every case starts from an empty store in the session's one keyring.
    EncodableValue all = valueOf(call("readAll"));
    // Checked before asMap, since a failed readAll yields a marker string and not a map.
    ASSERT_TRUE(all.is<EncodableMap>());
    for (const auto& [key, value] : all.asMap())
      ASSERT_EQ(errorCode(call("delete", EncodableMap{{"key", key}})), "(no error)");
  }

  // A key that is not stored reads as null, not as an error.
  EncodableValue read(const std::string& key) { return valueOf(call("read", EncodableMap{{"key", key}})); }
  // A successful write replies with null, so an error reply or any other value fails here.
  void write(const std::string& key, const std::string& value) {
    EXPECT_TRUE(valueOf(call("write", EncodableMap{{"key", key}, {"value", value}})).isNull());
  }
};

TEST_F(SecureStorageTest, WriteReadOverwriteDelete) {
  EXPECT_TRUE(read("token").isNull());
  EXPECT_EQ(valueOf(call("containsKey", EncodableMap{{"key", "token"}})), EncodableValue(false));

  write("token", "first");
  EXPECT_EQ(read("token"), EncodableValue("first"));
  // An empty options map is accepted and does not change the answer.
  EXPECT_EQ(valueOf(call("containsKey", EncodableMap{{"key", "token"}, {"options", EncodableMap{}}})),
            EncodableValue(true));

  write("token", "second");
  EXPECT_EQ(read("token"), EncodableValue("second"));
  // Reading one key could hide a duplicate; the full listing shows that the second write replaced
  // the first.
  EXPECT_EQ(valueOf(call("readAll")), EncodableValue(EncodableMap{{"token", "second"}})) << "overwrite added an item";

  EXPECT_TRUE(valueOf(call("delete", EncodableMap{{"key", "token"}})).isNull());
  EXPECT_TRUE(read("token").isNull());
  EXPECT_EQ(valueOf(call("containsKey", EncodableMap{{"key", "token"}})), EncodableValue(false));
  // Deleting what is not there is no error.
  EXPECT_TRUE(valueOf(call("delete", EncodableMap{{"key", "token"}})).isNull());
}

TEST_F(SecureStorageTest, ReadAllGivesOnlyThisApplicationsItems) {
  GError* error = nullptr;
  // Stored directly through libsecret, past the plug-in, as another program would do it.
  ASSERT_TRUE(secret_password_store_sync(&kOtherSchema, SECRET_COLLECTION_DEFAULT, "someone else", "not ours", nullptr,
                                         &error, "key", "foreign", nullptr))
      << error->message;
  write("server", "https://tv.example.org");
  write("user", "alice");
  write("password", "s3cret");
  // The second write to "user" replaces "alice", so four writes leave three entries.
  write("user", "bob");

  // The options given here are accepted and filter nothing out.
  EXPECT_EQ(valueOf(call("readAll", EncodableMap{{"options", EncodableMap{{"accessibility", "first_unlock"}}}})),
            EncodableValue(EncodableMap{{"server", "https://tv.example.org"}, {"user", "bob"}, {"password", "s3cret"}}));

  // The clean-up in SetUp works from readAll, which does not list this item, so the test has to
  // remove it itself.
  secret_password_clear_sync(&kOtherSchema, nullptr, nullptr, "key", "foreign", nullptr);
}

TEST_F(SecureStorageTest, ItemsLiveInTheDefaultCollectionUnderTheirLabel) {
  write("user", "alice");
  // Searches with the schema written out above, so a change of schema or attribute name in the
  // plug-in finds no item and fails the count.
  GHashTable* attributes = secret_attributes_build(&kSchema, "key", "user", nullptr);
  GError* error = nullptr;
  // Without SECRET_SEARCH_ALL the search would return at most one item, and the count below could
  // not reveal a duplicate.
  GList* items = secret_service_search_sync(nullptr, &kSchema, attributes, SECRET_SEARCH_ALL, nullptr, &error);
  g_hash_table_unref(attributes);
  ASSERT_EQ(error, nullptr) << error->message;
  ASSERT_EQ(g_list_length(items), 1u);
  auto* item = SECRET_ITEM(items->data);
  // The label is a copy owned by the caller, hence the g_free.
  gchar* label = secret_item_get_label(item);
  EXPECT_STREQ(label, "Narvo Player: user");
  g_free(label);
  // The session's default alias points at the login keyring.
  const std::string path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(path.rfind("/org/freedesktop/secrets/collection/login/", 0), 0u) << path;
  // Frees the list and drops the reference held on each item.
  g_list_free_full(items, g_object_unref);
}

TEST_F(SecureStorageTest, UnicodeAndNewlinesRoundTrip) {
  // The key is as awkward as the value: spaces, a slash and characters of two and four bytes in
  // UTF-8.
  const std::string key = "Zugang für Ω/🎵";
  const std::string value = "first line\nzweite Zeile: ünïcödé ✓ 日本語 🎵\r\n\ttab and trailing newline\n";
  write(key, value);
  EXPECT_EQ(read(key), EncodableValue(value));
  // readAll has to give back the key unchanged too, not just the value.
  EXPECT_EQ(valueOf(call("readAll")), EncodableValue(EncodableMap{{key, value}}));
}

TEST_F(SecureStorageTest, BadArguments) {
  struct Case {
    const char* method;
    EncodableValue args;
  };
  // The explicit length keeps the zero byte; built from the bare literal, the string would end
  // after "a".
  const std::string withNul("a\0b", 3);
  // Covers missing entries, wrong types, text that is not UTF-8, a zero byte in the key, options
  // that are not a map, and arguments that are null or a plain string.
  for (const Case& c : std::vector<Case>{
           {"write", EncodableMap{{"key", "k"}}},
           {"write", EncodableMap{{"value", "v"}}},
           {"write", EncodableMap{{"key", "k"}, {"value", 5}}},
           {"write", EncodableMap{{"key", 5}, {"value", "v"}}},
           {"write", EncodableMap{{"key", "k"}, {"value", "\xff\xfe"}}},
           {"write", EncodableMap{{"key", withNul}, {"value", "v"}}},
           {"write", EncodableMap{{"key", "k"}, {"value", "v"}, {"options", "x"}}},
           {"read", EncodableValue()},
           {"read", EncodableMap{{"key", EncodableValue()}}},
           {"delete", EncodableMap{{"key", true}}},
           {"containsKey", EncodableMap{}},
           {"readAll", EncodableValue("all")},
       }) {
    // Names the method and its arguments in a failure message, as the loop body is the same for
    // each case.
    SCOPED_TRACE(std::string(c.method) + " " + engine::toDebugString(c.args));
    EXPECT_EQ(errorCode(call(c.method, c.args)), "bad_args");
  }
  // SetUp left the store empty, so any entry found now must come from one of the refused writes.
  EXPECT_EQ(valueOf(call("readAll")), EncodableValue(EncodableMap{})) << "a refused write stored something";
}

}  // namespace
}  // namespace narvo::plugins
