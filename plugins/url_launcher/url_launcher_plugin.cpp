#include "plugins/url_launcher/url_launcher_plugin.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/method_channel.hpp"

namespace narvo::plugins {
namespace {

using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodResult;

// A URL the launcher is willing to hand to the desktop: scheme allowed, the rest parses.
struct CheckedUrl {
  std::string url;     // the caller's text with the scheme lower-cased
  std::string scheme;  // lower case
};

// Only web and mail addresses leave the application; everything else (file:, javascript:,
// data:, custom schemes) could run or expose local things, so it is refused here.
std::optional<CheckedUrl> checkUrl(const std::string& text) {
  if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  std::string scheme = g_uri_get_scheme(uri);  // GUri lower-cases it
  const char* host = g_uri_get_host(uri);
  bool web = scheme == "http" || scheme == "https";
  bool ok = (web && host && *host) || scheme == "mailto";
  g_uri_unref(uri);
  if (!ok) return std::nullopt;
  // Handlers get the canonical lower-case scheme whatever the caller typed.
  std::string url = scheme + text.substr(scheme.size());
  return CheckedUrl{std::move(url), std::move(scheme)};
}

bool hasDefaultHandler(const std::string& scheme) {
  GAppInfo* app = g_app_info_get_default_for_uri_scheme(scheme.c_str());
  if (!app) return false;
  g_object_unref(app);
  return true;
}

class UrlLauncherPlugin : public engine::Plugin {
 public:
  explicit UrlLauncherPlugin(engine::BinaryMessenger& messenger)
      : channel_(messenger, kUrlLauncherChannel), cancellable_(g_cancellable_new()) {
    channel_.setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
      handle(call, std::move(result));
    });
  }
  // Launches still under way answer with "launch_failed" (cancelled) once GIO calls back.
  ~UrlLauncherPlugin() override {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }

 private:
  void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    if (call.method != "launch" && call.method != "canLaunch") {
      result->notImplemented();
      return;
    }
    const EncodableValue* url = call.arguments.find("url");
    if (!url || !url->is<std::string>()) {
      result->error("bad_args", call.method + " needs {url: string}");
      return;
    }
    std::optional<CheckedUrl> checked = checkUrl(url->asString());
    if (call.method == "canLaunch") {
      result->success(checked && hasDefaultHandler(checked->scheme));
    } else if (!checked) {
      result->error("unsupported_scheme", "only http, https and mailto addresses are opened");
    } else {
      launch(*checked, std::move(result));
    }
  }

  struct PendingLaunch {
    std::unique_ptr<MethodResult> result;
    std::string scheme;
  };

  void launch(const CheckedUrl& url, std::unique_ptr<MethodResult> result) {
    // The launch context carries the display and startup notification to the new program.
    GdkDisplay* display = gdk_display_get_default();
    GAppLaunchContext* context = display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
    g_app_info_launch_default_for_uri_async(url.url.c_str(), context, cancellable_, &UrlLauncherPlugin::onLaunched,
                                            new PendingLaunch{std::move(result), url.scheme});
    if (context) g_object_unref(context);
  }

  static void onLaunched(GObject*, GAsyncResult* res, gpointer data) {
    std::unique_ptr<PendingLaunch> pending(static_cast<PendingLaunch*>(data));
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(res, &error)) {
      pending->result->success(true);
      return;
    }
    std::string message = error->message;
    // Without a handler GIO only says "Operation not supported".
    if (!hasDefaultHandler(pending->scheme)) message += " (no default application for " + pending->scheme + ": addresses)";
    pending->result->error("launch_failed", message);
    g_error_free(error);
  }

  engine::MethodChannel channel_;
  GCancellable* cancellable_;
};

}  // namespace

void registerUrlLauncherPlugin(engine::PluginRegistrar& registrar) {
  registrar.addPlugin(std::make_unique<UrlLauncherPlugin>(registrar.messenger()));
}

}  // namespace narvo::plugins
