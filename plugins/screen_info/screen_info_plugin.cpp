/*
 * Answers method calls about the monitors of the default GDK display and sends an event when one
 * is added or removed. Nothing is cached: each call asks GDK afresh. The event carries no data, so
 * a listener has to call again to learn the new layout. Without a display, the list comes back
 * empty and the request for the primary monitor fails.
 */
#include "plugins/screen_info/screen_info_plugin.hpp"

#include <gtk/gtk.h>

#include <memory>

#include "engine/method_channel.hpp"

namespace narvo::plugins {

namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodResult;

// The monitor reported as primary; the first one when the display names none.
int primaryIndex(GdkDisplay* display) {
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  int n = gdk_display_get_n_monitors(display);
  // When GDK names no primary monitor the pointer is null and nothing matches. Two monitors then
  // give 0, and no monitors give -1.
  for (int i = 0; i < n; ++i)
    if (gdk_display_get_monitor(display, i) == primary) return i;
  return n > 0 ? 0 : -1;
}

// The index must be below the current monitor count. It also serves as "id", so an id may mean
// another monitor once one has been added or removed.
EncodableValue describe(GdkDisplay* display, int index, bool primary) {
  GdkMonitor* m = gdk_display_get_monitor(display, index);
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(m, &geometry);
  gdk_monitor_get_workarea(m, &work);
  // The model may be null, which is sent as an empty text. The string belongs to the monitor and
  // is not freed here.
  const char* model = gdk_monitor_get_model(m);
  return EncodableMap{
      {"id", index},
      {"name", model ? model : ""},
      {"x", double(geometry.x)},
      {"y", double(geometry.y)},
      {"width", double(geometry.width)},
      {"height", double(geometry.height)},
      {"visibleX", double(work.x)},
      {"visibleY", double(work.y)},
      {"visibleWidth", double(work.width)},
      {"visibleHeight", double(work.height)},
      {"scaleFactor", double(gdk_monitor_get_scale_factor(m))},
      {"isPrimary", primary},
  };
}

// Both the channel's handler and the GDK signals keep a plain pointer to this object, so it must
// stay at one address while they are connected.
class ScreenInfoPlugin final : public engine::Plugin {
 public:
  explicit ScreenInfoPlugin(engine::BinaryMessenger& messenger) : channel_(messenger, kScreenInfoChannel) {
    // handle() answers before it returns, so it can borrow the result, which is destroyed when the
    // lambda ends.
    channel_.setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
      handle(call, *result);
    });
    display_ = gdk_display_get_default();
    if (display_) {
      g_object_ref(display_);
      g_signal_connect(display_, "monitor-added", G_CALLBACK(onMonitorsChanged), this);
      g_signal_connect(display_, "monitor-removed", G_CALLBACK(onMonitorsChanged), this);
    }
  }

  ~ScreenInfoPlugin() override {
    if (display_) {
      // Removes both signal connections, matched by the pointer given when connecting. This comes
      // before our reference is dropped; otherwise a later monitor change would call into a
      // destroyed object.
      g_signal_handlers_disconnect_by_data(display_, this);
      g_object_unref(display_);
    }
  }

 private:
  void handle(const MethodCall& call, MethodResult& result) {
    if (call.method != "getAllDisplays" && call.method != "getPrimaryDisplay") {
      result.notImplemented();
      return;
    }
    // With no display the count is 0 and the primary -1, so the branches below need no further
    // null test.
    int n = display_ ? gdk_display_get_n_monitors(display_) : 0;
    int primary = display_ ? primaryIndex(display_) : -1;
    if (call.method == "getAllDisplays") {
      EncodableList all;
      for (int i = 0; i < n; ++i) all.push_back(describe(display_, i, i == primary));
      result.success(all);
    } else if (primary < 0) {
      result.error("no_display", "the display reports no monitors");
    } else {
      result.success(describe(display_, primary, true));
    }
  }

  // Static because GLib calls it as a plain C function; self is the pointer passed to
  // g_signal_connect.
  static void onMonitorsChanged(GdkDisplay*, GdkMonitor*, gpointer self) {
    static_cast<ScreenInfoPlugin*>(self)->channel_.invokeMethod("onDisplaysChanged", nullptr);
  }

  engine::MethodChannel channel_;
  GdkDisplay* display_ = nullptr;  // a reference of ours
};

}  // namespace

void registerScreenInfoPlugin(engine::PluginRegistrar& registrar) {
  registrar.addPlugin(std::make_unique<ScreenInfoPlugin>(registrar.messenger()));
}

}  // namespace narvo::plugins
