#include "plugins/secure_storage/secure_storage_plugin.hpp"

#include <glib.h>
#include <libsecret/secret.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/method_channel.hpp"

namespace narvo::plugins {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodResult;

const SecretSchema* storageSchema() {
  static const SecretSchema schema = {"com.narvo.player.SecureStorage",
                                      SECRET_SCHEMA_NONE,
                                      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &schema;
}

// libsecret takes C strings: an embedded NUL would silently cut the key, and text secrets must
// be UTF-8 (g_utf8_validate with a length also refuses NUL).
const std::string* stringArg(const EncodableValue& args, const char* name) {
  const EncodableValue* v = args.find(name);
  if (!v || !v->is<std::string>()) return nullptr;
  const std::string& s = v->asString();
  return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr) ? &s : nullptr;
}

// Answers with "keyring_error" and frees the error. The message never holds a secret.
void replyKeyringError(MethodResult& result, GError* error) {
  result.error("keyring_error", error->message);
  g_error_free(error);
}

std::unique_ptr<MethodResult> takeResult(gpointer data) {
  return std::unique_ptr<MethodResult>(static_cast<MethodResult*>(data));
}

// Owns the list that secret_service_search_finish returns.
struct ItemList {
  GList* items = nullptr;
  ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// Finishes a search; on failure answers the result and returns false.
bool finishSearch(GAsyncResult* res, MethodResult& result, ItemList& out) {
  GError* error = nullptr;
  out.items = secret_service_search_finish(nullptr, res, &error);
  if (error) {
    replyKeyringError(result, error);
    return false;
  }
  return true;
}

// An item the search could not unlock (dismissed prompt) has no secret: that is an error,
// not an absent key.
bool anyLocked(const ItemList& list) {
  for (GList* l = list.items; l; l = l->next)
    if (secret_item_get_locked(SECRET_ITEM(l->data))) return true;
  return false;
}

std::optional<std::string> secretText(SecretItem* item) {
  SecretValue* value = secret_item_get_secret(item);
  if (!value) return std::nullopt;
  const gchar* text = secret_value_get_text(value);
  std::optional<std::string> out = text ? std::optional<std::string>(text) : std::nullopt;
  secret_value_unref(value);
  return out;
}

std::optional<std::string> keyAttribute(SecretItem* item) {
  GHashTable* attributes = secret_item_get_attributes(item);
  auto* key = static_cast<const char*>(g_hash_table_lookup(attributes, "key"));
  std::optional<std::string> out = key ? std::optional<std::string>(key) : std::nullopt;
  g_hash_table_unref(attributes);
  return out;
}

// Keeps secrets in the desktop keyring (Secret Service). Every call is asynchronous, so the
// main loop never waits on the service; a service that does not answer runs into libsecret's
// D-Bus time-out and comes back as "keyring_error".
class SecureStoragePlugin : public engine::Plugin {
 public:
  explicit SecureStoragePlugin(engine::BinaryMessenger& messenger)
      : channel_(messenger, kSecureStorageChannel), cancellable_(g_cancellable_new()) {
    channel_.setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
      handle(call, std::move(result));
    });
  }
  // Calls still under way answer "keyring_error" (cancelled) when libsecret calls back.
  ~SecureStoragePlugin() override {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }

 private:
  void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    const std::string& method = call.method;
    if (method != "write" && method != "read" && method != "delete" && method != "readAll" &&
        method != "containsKey") {
      result->notImplemented();
      return;
    }
    const EncodableValue& args = call.arguments;
    // The options are accepted for the callers' sake; the keyring needs none.
    const EncodableValue* options = args.find("options");
    if (options && !options->isNull() && !options->is<EncodableMap>()) {
      result->error("bad_args", "options must be a map of strings");
      return;
    }
    if (method == "readAll") {
      if (!args.isNull() && !args.is<EncodableMap>()) {
        result->error("bad_args", "readAll takes {options}");
        return;
      }
      search(nullptr, SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
             &SecureStoragePlugin::onReadAll, std::move(result));
      return;
    }
    const std::string* key = stringArg(args, "key");
    if (!key) {
      result->error("bad_args", method + " needs {key: string}");
      return;
    }
    if (method == "write") {
      const std::string* value = stringArg(args, "value");
      if (!value) {
        result->error("bad_args", "write needs {key: string, value: string}");
        return;
      }
      std::string label = "Narvo Player: " + *key;
      // The service replaces an item with the same attributes.
      secret_password_store(storageSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value->c_str(), cancellable_,
                            &SecureStoragePlugin::onStored, result.release(), "key", key->c_str(), nullptr);
    } else if (method == "delete") {
      secret_password_clear(storageSchema(), cancellable_, &SecureStoragePlugin::onCleared, result.release(), "key",
                            key->c_str(), nullptr);
    } else if (method == "read") {
      search(key, SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), &SecureStoragePlugin::onRead,
             std::move(result));
    } else {
      // Whether an item exists shows without unlocking, so this never prompts.
      search(key, SECRET_SEARCH_NONE, &SecureStoragePlugin::onContains, std::move(result));
    }
  }

  // Searches this schema's items, all of them when key is null.
  void search(const std::string* key, SecretSearchFlags flags, GAsyncReadyCallback done,
              std::unique_ptr<MethodResult> result) {
    GHashTable* attributes = key ? secret_attributes_build(storageSchema(), "key", key->c_str(), nullptr)
                                 : g_hash_table_new(g_str_hash, g_str_equal);
    secret_service_search(nullptr, storageSchema(), attributes, flags, cancellable_, done, result.release());
    g_hash_table_unref(attributes);
  }

  static void onStored(GObject*, GAsyncResult* res, gpointer data) {
    auto result = takeResult(data);
    GError* error = nullptr;
    if (secret_password_store_finish(res, &error)) result->success();
    else replyKeyringError(*result, error);
  }

  static void onCleared(GObject*, GAsyncResult* res, gpointer data) {
    auto result = takeResult(data);
    GError* error = nullptr;
    // FALSE without an error only means there was nothing to delete.
    secret_password_clear_finish(res, &error);
    if (error) replyKeyringError(*result, error);
    else result->success();
  }

  static void onRead(GObject*, GAsyncResult* res, gpointer data) {
    auto result = takeResult(data);
    ItemList list;
    if (!finishSearch(res, *result, list)) return;
    if (anyLocked(list)) {
      result->error("keyring_error", "the keyring is locked");
      return;
    }
    std::optional<std::string> text = list.items ? secretText(SECRET_ITEM(list.items->data)) : std::nullopt;
    result->success(text ? EncodableValue(*text) : EncodableValue());
  }

  static void onContains(GObject*, GAsyncResult* res, gpointer data) {
    auto result = takeResult(data);
    ItemList list;
    if (finishSearch(res, *result, list)) result->success(list.items != nullptr);
  }

  static void onReadAll(GObject*, GAsyncResult* res, gpointer data) {
    auto result = takeResult(data);
    ItemList list;
    if (!finishSearch(res, *result, list)) return;
    if (anyLocked(list)) {
      result->error("keyring_error", "the keyring is locked");
      return;
    }
    EncodableMap all;
    for (GList* l = list.items; l; l = l->next) {
      auto* item = SECRET_ITEM(l->data);
      std::optional<std::string> key = keyAttribute(item);
      std::optional<std::string> text = secretText(item);
      if (key && text) all[*key] = *text;
    }
    result->success(std::move(all));
  }

  engine::MethodChannel channel_;
  GCancellable* cancellable_;
};

}  // namespace

void registerSecureStoragePlugin(engine::PluginRegistrar& registrar) {
  registrar.addPlugin(std::make_unique<SecureStoragePlugin>(registrar.messenger()));
}

}  // namespace narvo::plugins
