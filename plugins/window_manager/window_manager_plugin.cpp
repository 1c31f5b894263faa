/*
 * Drives the application's top-level window from method calls and reports window changes back as
 * events. A call is looked up by name in a table, the view's current window is hooked, and the
 * handler runs on it. Argument readers throw on bad input, which becomes an error reply. Handlers
 * mostly answer through their return value, but an animated move keeps the reply until it ends.
 * Signal callbacks turn GTK signals into named events, and a timer adds a final one once a burst
 * of moves or resizes has settled.
 */
#include "plugins/window_manager/window_manager_plugin.hpp"

#include <gtk/gtk.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "engine/method_channel.hpp"
#include "engine/view.hpp"
#include "plugins/window_manager/window_animation.hpp"

namespace narvo::plugins {

namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodResult;

// Quiet time after the last configure change before "moved"/"resized" is reported.
constexpr guint kSettleMs = 250;

// Thrown by the argument readers below and caught in handle(), where its text becomes the message
// of a "bad_args" reply. A handler can therefore read arguments inline without an error branch of
// its own.
struct BadArgs : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const EncodableValue& member(const EncodableValue& args, const char* key) {
  const EncodableValue* v = args.find(key);
  if (!v) throw BadArgs(std::string("missing argument \"") + key + "\"");
  return *v;
}

// Takes both numeric types, since a whole number may arrive as an integer. NaN and infinity are
// refused here because the range checks built on this use < and >, which are false for NaN, and
// because pixels() has no integer to round them to.
double number(const EncodableValue& args, const char* key) {
  const EncodableValue& v = member(args, key);
  if (!v.is<double>() && !v.is<std::int64_t>()) throw BadArgs(std::string("\"") + key + "\" must be a number");
  double d = v.asDouble();
  if (!std::isfinite(d)) throw BadArgs(std::string("\"") + key + "\" must be finite");
  return d;
}

double nonNegative(const EncodableValue& args, const char* key) {
  double d = number(args, key);
  if (d < 0) throw BadArgs(std::string("\"") + key + "\" must not be negative");
  return d;
}

// The limit applies before rounding: 1.4 passes and becomes 1 pixel, while 0.6 is refused although
// it would round to 1 as well.
double positive(const EncodableValue& args, const char* key) {
  double d = number(args, key);
  if (d < 1) throw BadArgs(std::string("\"") + key + "\" must be at least 1");
  return d;
}

double unitInterval(const EncodableValue& args, const char* key) {
  double d = number(args, key);
  if (d < 0 || d > 1) throw BadArgs(std::string("\"") + key + "\" must be within 0..1");
  return d;
}

bool flag(const EncodableValue& args, const char* key) {
  const EncodableValue& v = member(args, key);
  if (!v.is<bool>()) throw BadArgs(std::string("\"") + key + "\" must be a bool");
  return v.asBool();
}

// Absent and null both mean false; a value of another type is still an error, so "animate": 1 is
// refused and not read as true.
bool optionalFlag(const EncodableValue& args, const char* key) {
  const EncodableValue* v = args.find(key);
  if (!v || v->isNull()) return false;
  if (!v->is<bool>()) throw BadArgs(std::string("\"") + key + "\" must be a bool");
  return v->asBool();
}

std::string text(const EncodableValue& args, const char* key) {
  const EncodableValue& v = member(args, key);
  if (!v.is<std::string>()) throw BadArgs(std::string("\"") + key + "\" must be a string");
  return v.asString();
}

int pixels(double d) { return static_cast<int>(std::lround(d)); }

bool hasState(GtkWindow* window, GdkWindowState state) {
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window));
  return w && (gdk_window_get_state(w) & state);
}

// GDK tracks "above" only while the window is unmapped; once mapped, the window manager's
// _NET_WM_STATE is the truth.
bool isKeptAbove(GtkWindow* window) {
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window));
  if (!w) return false;
  GdkAtom type = GDK_NONE;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  if (!gtk_widget_get_mapped(GTK_WIDGET(window)) ||
      !gdk_property_get(w, gdk_atom_intern_static_string("_NET_WM_STATE"), gdk_atom_intern_static_string("ATOM"), 0,
                        64, FALSE, &type, &format, &length, &data))
    return gdk_window_get_state(w) & GDK_WINDOW_STATE_ABOVE;
  // ATOM data comes back as GdkAtoms.
  auto* atoms = reinterpret_cast<GdkAtom*>(data);
  GdkAtom above = gdk_atom_intern_static_string("_NET_WM_STATE_ABOVE");
  bool found = false;
  // length counts bytes, so it is divided by the atom size: 24 bytes of 8-byte atoms are 3
  // entries.
  for (gint i = 0; i < length / gint(sizeof(GdkAtom)); ++i) found |= atoms[i] == above;
  g_free(data);
  return found;
}

class WindowManagerPlugin final : public engine::Plugin {
 public:
  WindowManagerPlugin(engine::View& view, engine::BinaryMessenger& messenger)
      : view_(view), channel_(messenger, kWindowManagerChannel) {
    channel_.setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
      handle(call, std::move(result));
    });
  }

  // The window can outlive the plug-in, so its signals and the timers, which hold a bare pointer
  // to this object, must be cut off here.
  ~WindowManagerPlugin() override { unhook(); }

 private:
  // A handler answers through its return value, or takes the result to answer later.
  using Handler = std::function<EncodableValue(WindowManagerPlugin&, GtkWindow*, const EncodableValue& args,
                                               std::unique_ptr<MethodResult>& result)>;
  static const std::unordered_map<std::string, Handler>& handlers();

  void handle(const MethodCall& call, std::unique_ptr<MethodResult> result);
  void hook(GtkWindow* window);
  void unhook();
  void emit(const char* eventName);
  void applyGeometryHints();
  void moveResize(GtkWindow* window, WindowBounds target, bool move, bool resize, bool animate,
                  std::unique_ptr<MethodResult>& result);
  void stopAnimation();
  void center(GtkWindow* window);
  void focus(GtkWindow* window);
  void noteConfigure(const GdkEventConfigure& e);

  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer self);
  static void onShown(GtkWidget*, gpointer self);
  static void onHidden(GtkWidget*, gpointer self);
  static gboolean onConfigure(GtkWidget*, GdkEventConfigure* e, gpointer self);
  static gboolean onWindowState(GtkWidget*, GdkEventWindowState* e, gpointer self);
  static void onDestroy(GtkWidget*, gpointer self);
  static gboolean onSettled(gpointer self);

  engine::View& view_;
  engine::MethodChannel channel_;
  // The window whose signals are connected; cleared on its "destroy".
  GtkWindow* hooked_ = nullptr;
  std::unique_ptr<WindowAnimation> animation_;
  bool preventClose_ = false;
  // Zero means no limit was asked for on that side. Both limits stay through unhook(), ready for
  // the next window.
  int minWidth_ = 0;
  int minHeight_ = 0;
  double aspectRatio_ = 0;
  std::optional<GdkRectangle> lastConfigure_;
  bool movedInBurst_ = false;
  bool resizedInBurst_ = false;
  guint settleTimer_ = 0;
};

const std::unordered_map<std::string, WindowManagerPlugin::Handler>& WindowManagerPlugin::handlers() {
  using P = WindowManagerPlugin;
  using R = std::unique_ptr<MethodResult>;
  // Built on first use and shared by every plug-in instance, which works because the lambdas
  // capture nothing and receive the plug-in as a parameter.
  static const std::unordered_map<std::string, Handler> table = {
      {"ensureInitialized", [](P&, GtkWindow*, const EncodableValue&, R&) { return EncodableValue(); }},
      {"setMinimumSize",
       [](P& p, GtkWindow*, const EncodableValue& a, R&) {
         p.minWidth_ = pixels(nonNegative(a, "width"));
         p.minHeight_ = pixels(nonNegative(a, "height"));
         p.applyGeometryHints();
         return EncodableValue();
       }},
      {"setSize",
       [](P& p, GtkWindow* w, const EncodableValue& a, R& r) {
         WindowBounds b{0, 0, pixels(positive(a, "width")), pixels(positive(a, "height"))};
         // The zero position in b is a filler, ignored because move is false. The arguments,
         // "animate" included, are read before moveResize() is entered, so a bad one leaves a
         // running animation alone.
         p.moveResize(w, b, false, true, optionalFlag(a, "animate"), r);
         return EncodableValue();
       }},
      {"setPosition",
       [](P& p, GtkWindow* w, const EncodableValue& a, R& r) {
         WindowBounds b{pixels(number(a, "x")), pixels(number(a, "y")), 0, 0};
         p.moveResize(w, b, true, false, optionalFlag(a, "animate"), r);
         return EncodableValue();
       }},
      {"setBounds",
       [](P& p, GtkWindow* w, const EncodableValue& a, R& r) {
         WindowBounds b{pixels(number(a, "x")), pixels(number(a, "y")), pixels(positive(a, "width")),
                        pixels(positive(a, "height"))};
         p.moveResize(w, b, true, true, optionalFlag(a, "animate"), r);
         return EncodableValue();
       }},
      {"getBounds",
       [](P&, GtkWindow* w, const EncodableValue&, R&) {
         WindowBounds b = currentBounds(w);
         return EncodableValue(EncodableMap{{"x", double(b.x)},
                                            {"y", double(b.y)},
                                            {"width", double(b.width)},
                                            {"height", double(b.height)}});
       }},
      {"center", [](P& p, GtkWindow* w, const EncodableValue&, R&) { p.center(w); return EncodableValue(); }},
      {"setTitle",
       [](P&, GtkWindow* w, const EncodableValue& a, R&) {
         gtk_window_set_title(w, text(a, "title").c_str());
         return EncodableValue();
       }},
      {"maximize", [](P&, GtkWindow* w, const EncodableValue&, R&) { gtk_window_maximize(w); return EncodableValue(); }},
      {"unmaximize",
       [](P&, GtkWindow* w, const EncodableValue&, R&) { gtk_window_unmaximize(w); return EncodableValue(); }},
      {"isMaximized",
       [](P&, GtkWindow* w, const EncodableValue&, R&) { return EncodableValue(bool(gtk_window_is_maximized(w))); }},
      {"minimize", [](P&, GtkWindow* w, const EncodableValue&, R&) { gtk_window_iconify(w); return EncodableValue(); }},
      {"isMinimized",
       [](P&, GtkWindow* w, const EncodableValue&, R&) {
         return EncodableValue(hasState(w, GDK_WINDOW_STATE_ICONIFIED));
       }},
      {"restore", [](P&, GtkWindow* w, const EncodableValue&, R&) { gtk_window_deiconify(w); return EncodableValue(); }},
      {"show", [](P&, GtkWindow* w, const EncodableValue&, R&) { gtk_widget_show(GTK_WIDGET(w)); return EncodableValue(); }},
      {"hide", [](P&, GtkWindow* w, const EncodableValue&, R&) { gtk_widget_hide(GTK_WIDGET(w)); return EncodableValue(); }},
      {"isVisible",
       [](P&, GtkWindow* w, const EncodableValue&, R&) { return EncodableValue(bool(gtk_widget_get_visible(GTK_WIDGET(w)))); }},
      {"focus", [](P& p, GtkWindow* w, const EncodableValue&, R&) { p.focus(w); return EncodableValue(); }},
      {"isFocused",
       [](P&, GtkWindow* w, const EncodableValue&, R&) { return EncodableValue(bool(gtk_window_is_active(w))); }},
      {"setFullScreen",
       [](P&, GtkWindow* w, const EncodableValue& a, R&) {
         if (flag(a, "isFullScreen"))
           gtk_window_fullscreen(w);
         else
           gtk_window_unfullscreen(w);
         return EncodableValue();
       }},
      {"isFullScreen",
       [](P&, GtkWindow* w, const EncodableValue&, R&) {
         return EncodableValue(hasState(w, GDK_WINDOW_STATE_FULLSCREEN));
       }},
      {"setAlwaysOnTop",
       [](P&, GtkWindow* w, const EncodableValue& a, R&) {
         gtk_window_set_keep_above(w, flag(a, "isAlwaysOnTop"));
         return EncodableValue();
       }},
      {"isAlwaysOnTop",
       [](P&, GtkWindow* w, const EncodableValue&, R&) { return EncodableValue(isKeptAbove(w)); }},
      {"setAspectRatio",
       [](P& p, GtkWindow*, const EncodableValue& a, R&) {
         p.aspectRatio_ = nonNegative(a, "aspectRatio");
         p.applyGeometryHints();
         return EncodableValue();
       }},
      {"setPreventClose",
       [](P& p, GtkWindow*, const EncodableValue& a, R&) {
         p.preventClose_ = flag(a, "isPreventClose");
         return EncodableValue();
       }},
      {"destroy",
       [](P&, GtkWindow* w, const EncodableValue&, R& r) {
         // Answer first: destroying the window may end the program before the next call.
         r->success();
         // An empty result tells handle() that the answer has been given, so it does not reply a
         // second time.
         r.reset();
         // This emits "destroy" at once, so onDestroy() has unhooked the window by the time it
         // returns. It does not pass through onDelete(), so it closes the window even when closing
         // is prevented.
         gtk_widget_destroy(GTK_WIDGET(w));
         return EncodableValue();
       }},
  };
  return table;
}

void WindowManagerPlugin::handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
  if (call.method == "setBackgroundColor") {
    // Paints the view, which exists with or without a window.
    try {
      const auto& a = call.arguments;
      view_.setBackgroundColor(GdkRGBA{unitInterval(a, "red"), unitInterval(a, "green"), unitInterval(a, "blue"),
                                       unitInterval(a, "alpha")});
      result->success();
    } catch (const BadArgs& e) {
      result->error("bad_args", e.what());
    }
    return;
  }
  const auto& table = handlers();
  auto it = table.find(call.method);
  if (it == table.end()) {
    result->notImplemented();
    return;
  }
  GtkWindow* window = view_.window();
  if (!window) {
    result->error("no_window", "the view is not inside a window");
    return;
  }
  // Events start only once a known method has been called, since this is where the signals are
  // connected; "ensureInitialized" has an empty handler and serves for just this. It also has to
  // come before the handler, as applyGeometryHints() works on the hooked window.
  hook(window);
  try {
    EncodableValue value = it->second(*this, window, call.arguments, result);
    // A null result means the handler took it, either to answer at the end of an animation or
    // because it has already answered. Only locals are used from here on, since "destroy" may have
    // taken the window down.
    if (result) result->success(value);
  } catch (const BadArgs& e) {
    if (result) result->error("bad_args", e.what());
  }
}

// Runs on each call that needs the window but returns at once if that window is already hooked.
// For another window it first drops the old one's signals, timers and animation, so events from
// two windows do not mix.
void WindowManagerPlugin::hook(GtkWindow* window) {
  if (window == hooked_) return;
  unhook();
  hooked_ = window;
  GtkWidget* w = GTK_WIDGET(window);
  g_signal_connect(w, "delete-event", G_CALLBACK(onDelete), this);
  g_signal_connect(w, "focus-in-event", G_CALLBACK(onFocusIn), this);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(onFocusOut), this);
  g_signal_connect(w, "show", G_CALLBACK(onShown), this);
  g_signal_connect(w, "hide", G_CALLBACK(onHidden), this);
  g_signal_connect(w, "configure-event", G_CALLBACK(onConfigure), this);
  g_signal_connect(w, "window-state-event", G_CALLBACK(onWindowState), this);
  g_signal_connect(w, "destroy", G_CALLBACK(onDestroy), this);
  lastConfigure_.reset();
  // A realised window gives its geometry now, so its first real change is reported. Otherwise
  // noteConfigure() takes the first configure event as the baseline and stays silent.
  if (GdkWindow* gdk = gtk_widget_get_window(w)) {
    GdkRectangle r;
    gdk_window_get_origin(gdk, &r.x, &r.y);
    r.width = gdk_window_get_width(gdk);
    r.height = gdk_window_get_height(gdk);
    lastConfigure_ = r;
  }
  // Hints set before the window was known (or for an earlier window) apply to this one too.
  applyGeometryHints();
}

// Shared by the destructor, a change of window and the window's own "destroy". It is harmless when
// nothing is hooked, and it leaves preventClose_ and the size hints as they are.
void WindowManagerPlugin::unhook() {
  // The window is gone mid-animation: dropping the answer replies "abandoned".
  animation_.reset();
  if (settleTimer_) {
    g_source_remove(settleTimer_);
    settleTimer_ = 0;
  }
  movedInBurst_ = resizedInBurst_ = false;
  if (hooked_) g_signal_handlers_disconnect_by_data(hooked_, this);
  hooked_ = nullptr;
}

void WindowManagerPlugin::emit(const char* eventName) {
  channel_.invokeMethod("onEvent", EncodableMap{{"eventName", eventName}});
}

// Each call replaces the window's whole set of hints, which is why both settings are rebuilt
// together: sending only the ratio would drop the minimum size. With neither set the mask is 0 and
// earlier hints are lifted.
void WindowManagerPlugin::applyGeometryHints() {
  if (!hooked_) return;
  GdkGeometry g{};
  int mask = 0;
  if (minWidth_ > 0 || minHeight_ > 0) {
    g.min_width = minWidth_;
    g.min_height = minHeight_;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (aspectRatio_ > 0) {
    g.min_aspect = g.max_aspect = aspectRatio_;
    mask |= GDK_HINT_ASPECT;
  }
  gtk_window_set_geometry_hints(hooked_, nullptr, &g, static_cast<GdkWindowHints>(mask));
}

// Applies the target at once or starts an animation towards it. The immediate path leaves result
// in place, so handle() replies; the animated path moves it out and replies when the animation
// ends.
void WindowManagerPlugin::moveResize(GtkWindow* window, WindowBounds target, bool move, bool resize, bool animate,
                                     std::unique_ptr<MethodResult>& result) {
  // Comes first so that the old animation cannot pull the window back on its next tick.
  stopAnimation();
  if (!animate || !gtk_widget_get_mapped(GTK_WIDGET(window))) {
    if (move) gtk_window_move(window, target.x, target.y);
    if (resize) gtk_window_resize(window, target.width, target.height);
    return;
  }
  // The result goes into a shared_ptr because std::function needs a copyable callable, and a
  // lambda holding a unique_ptr is not one.
  animation_ = std::make_unique<WindowAnimation>(
      window, target, move, resize, [this, r = std::shared_ptr<MethodResult>(std::move(result))] {
        r->success();
        // Deletes the animation that is calling this; finish() has moved the callback to a local,
        // so the lambda and its captures survive until it returns.
        animation_.reset();
      });
}

void WindowManagerPlugin::stopAnimation() {
  // A request that moves the window again ends the running animation where it is; its
  // caller still hears success.
  if (animation_) animation_->cancel();
}

void WindowManagerPlugin::center(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // Tries the monitor the window is on, then the primary one, then the first; with none the window
  // stays put.
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width, height;
  gtk_window_get_size(window, &width, &height);
  if (gdk && gtk_widget_get_mapped(GTK_WIDGET(window))) {
    // Centre the frame the user sees, decorations included.
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    width = frame.width;
    height = frame.height;
  }
  stopAnimation();
  // The work area's origin matters on a second monitor: with an area starting at x 1920 and 1920
  // wide, a window 800 wide goes to 1920 + 560 = 2480.
  gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void WindowManagerPlugin::focus(GtkWindow* window) {
  gtk_window_present(window);
  // Presenting the window need not leave a widget with the keyboard focus, so the view takes it
  // when the window has no focus widget.
  GtkWidget* focus = gtk_window_get_focus(window);
  gtk_widget_grab_focus(focus ? focus : view_.widget());
}

// Sends "resize" and "move" as they happen and leaves "resized" and "moved" to onSettled(). With
// changes 100 ms apart, each restarts the 250 ms timer, so the final report comes 250 ms after the
// last change.
void WindowManagerPlugin::noteConfigure(const GdkEventConfigure& e) {
  GdkRectangle now{e.x, e.y, e.width, e.height};
  if (!lastConfigure_) {
    lastConfigure_ = now;
    return;
  }
  bool moved = now.x != lastConfigure_->x || now.y != lastConfigure_->y;
  bool resized = now.width != lastConfigure_->width || now.height != lastConfigure_->height;
  lastConfigure_ = now;
  if (!moved && !resized) return;
  if (resized) emit("resize");
  if (moved) emit("move");
  // The flags add up over the burst, so one that first moves and then resizes the window ends in
  // both reports.
  resizedInBurst_ |= resized;
  movedInBurst_ |= moved;
  if (settleTimer_) g_source_remove(settleTimer_);
  settleTimer_ = g_timeout_add(kSettleMs, onSettled, this);
}

gboolean WindowManagerPlugin::onSettled(gpointer self) {
  auto* p = static_cast<WindowManagerPlugin*>(self);
  // Returning G_SOURCE_REMOVE ends this source, so its id must not be left for a later
  // g_source_remove().
  p->settleTimer_ = 0;
  if (p->resizedInBurst_) p->emit("resized");
  if (p->movedInBurst_) p->emit("moved");
  p->resizedInBurst_ = p->movedInBurst_ = false;
  return G_SOURCE_REMOVE;
}

gboolean WindowManagerPlugin::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* p = static_cast<WindowManagerPlugin*>(self);
  // FALSE lets GTK go on to its default, which destroys the window.
  if (!p->preventClose_) return FALSE;
  p->emit("close");
  // TRUE stops that default, so the window stays and the application can answer "close" by calling
  // "destroy".
  return TRUE;
}

gboolean WindowManagerPlugin::onFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<WindowManagerPlugin*>(self)->emit("focus");
  // TRUE would keep the event from GTK's own focus handling.
  return FALSE;
}

gboolean WindowManagerPlugin::onFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<WindowManagerPlugin*>(self)->emit("blur");
  return FALSE;
}

void WindowManagerPlugin::onShown(GtkWidget*, gpointer self) { static_cast<WindowManagerPlugin*>(self)->emit("show"); }

void WindowManagerPlugin::onHidden(GtkWidget*, gpointer self) { static_cast<WindowManagerPlugin*>(self)->emit("hide"); }

gboolean WindowManagerPlugin::onConfigure(GtkWidget*, GdkEventConfigure* e, gpointer self) {
  static_cast<WindowManagerPlugin*>(self)->noteConfigure(*e);
  return FALSE;
}

gboolean WindowManagerPlugin::onWindowState(GtkWidget*, GdkEventWindowState* e, gpointer self) {
  auto* p = static_cast<WindowManagerPlugin*>(self);
  struct Transition {
    GdkWindowState state;
    const char* entered;
    const char* left;
  };
  static constexpr Transition kTransitions[] = {
      {GDK_WINDOW_STATE_ICONIFIED, "minimize", "restore"},
      {GDK_WINDOW_STATE_MAXIMIZED, "maximize", "unmaximize"},
      {GDK_WINDOW_STATE_FULLSCREEN, "enter-full-screen", "leave-full-screen"},
  };
  // One event may change several states, and each change is reported in table order. Leaving the
  // maximised state has that bit in changed_mask but not in new_window_state, so it gives
  // "unmaximize".
  for (const auto& t : kTransitions)
    if (e->changed_mask & t.state) p->emit((e->new_window_state & t.state) ? t.entered : t.left);
  return FALSE;
}

// Keeps hooked_ from dangling once the window is destroyed; the next call hooks whichever window
// the view is in then.
void WindowManagerPlugin::onDestroy(GtkWidget*, gpointer self) { static_cast<WindowManagerPlugin*>(self)->unhook(); }

}  // namespace

void registerWindowManagerPlugin(engine::PluginRegistrar& registrar) {
  registrar.addPlugin(std::make_unique<WindowManagerPlugin>(registrar.view(), registrar.messenger()));
}

}  // namespace narvo::plugins
