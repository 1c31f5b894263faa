#include "engine/view.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "engine/startup_trace.hpp"

namespace narvo::engine {

namespace {
View* gImplicitView = nullptr;
}

View* implicitView() { return gImplicitView; }

void PluginRegistrar::addPlugin(std::unique_ptr<Plugin> plugin) { view_.addPlugin(std::move(plugin)); }

View::View(Project project) : project_(std::move(project)) {
  widget_ = gtk_overlay_new();
  g_object_ref_sink(widget_);
  gtk_widget_set_app_paintable(widget_, TRUE);
  // Focusable so that it holds the focus the runner gives it before the application fills it,
  // and keys reach the window's handlers. GTK 3 never walks the children of a container that can
  // take focus (Tab would stop here and the keys typed next would be lost), so the first focus
  // move makes it unfocusable and walks the children instead.
  gtk_widget_set_can_focus(widget_, TRUE);
  g_signal_connect(widget_, "focus", G_CALLBACK(onFocus), nullptr);
  g_signal_connect(widget_, "draw", G_CALLBACK(onDraw), this);
  g_signal_connect(widget_, "realize", G_CALLBACK(onRealize), this);
  gImplicitView = this;
}

View::~View() {
  if (gImplicitView == this) gImplicitView = nullptr;
  g_signal_handlers_disconnect_by_data(widget_, this);
  if (content_) g_object_remove_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
  // Plug-ins may hold widgets inside the view: release them before the widget tree.
  while (!plugins_.empty()) plugins_.pop_back();
  for (auto& [id, w] : platformWidgets_) g_object_unref(w);
  platformWidgets_.clear();
  if (GtkWidget* parent = gtk_widget_get_parent(widget_)) gtk_container_remove(GTK_CONTAINER(parent), widget_);
  g_object_unref(widget_);
}

GtkWindow* View::window() const {
  GtkWidget* top = gtk_widget_get_toplevel(widget_);
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void View::setBackgroundColor(const GdkRGBA& color) {
  background_ = color;
  gtk_widget_queue_draw(widget_);
}

gboolean View::onFocus(GtkWidget* widget, GtkDirectionType, gpointer) {
  if (gtk_widget_get_can_focus(widget)) gtk_widget_set_can_focus(widget, FALSE);
  return FALSE;  // the overlay's own handler walks the children
}

gboolean View::onDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
  auto* view = static_cast<View*>(self);
  const auto& c = view->background_;
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
  cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  cairo_fill(cr);
  return FALSE;  // children draw over the background
}

void View::setContent(GtkWidget* content) {
  if (content_) {
    g_object_remove_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
    if (gtk_widget_get_parent(content_) == widget_) gtk_container_remove(GTK_CONTAINER(widget_), content_);
  }
  content_ = content;
  if (!content_) return;
  // Weak: the content may be destroyed or unparented by whoever created it.
  g_object_add_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
  gtk_container_add(GTK_CONTAINER(widget_), content_);
}

void View::addOverlay(GtkWidget* overlay) { gtk_overlay_add_overlay(GTK_OVERLAY(widget_), overlay); }

void View::registerPlatformWidget(std::int64_t id, GtkWidget* widget) {
  removePlatformWidget(id);
  platformWidgets_[id] = GTK_WIDGET(g_object_ref_sink(widget));
}

void View::removePlatformWidget(std::int64_t id) {
  auto it = platformWidgets_.find(id);
  if (it == platformWidgets_.end()) return;
  GtkWidget* w = it->second;
  platformWidgets_.erase(it);
  if (GtkWidget* parent = gtk_widget_get_parent(w)) gtk_container_remove(GTK_CONTAINER(parent), w);
  g_object_unref(w);
}

GtkWidget* View::platformWidget(std::int64_t id) const {
  auto it = platformWidgets_.find(id);
  return it == platformWidgets_.end() ? nullptr : it->second;
}

std::unique_ptr<PluginRegistrar> View::registrarForPlugin(const std::string& pluginName) {
  pluginNames_.push_back(pluginName);
  return std::make_unique<PluginRegistrar>(*this, pluginName);
}

void View::startApplicationOnRealize() {
  startOnRealize_ = true;
  if (gtk_widget_get_realized(widget_)) onRealize(widget_, this);
}

void View::onRealize(GtkWidget*, gpointer self) {
  auto* view = static_cast<View*>(self);
  if (!view->startOnRealize_ || view->started_) return;
  view->started_ = true;
  // The runner registers the plug-ins right after realising; enter the application after that.
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, [](gpointer v) -> gboolean {
    static_cast<View*>(v)->runApplication();
    return G_SOURCE_REMOVE;
  }, view, nullptr);
}

void View::fail(const std::string& message, int status) {
  std::fprintf(stderr, "narvo: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(status);
}

void View::runApplication() {
  auto path = project_.applicationLibraryPath();
  markStartup("app-library-loading");
  appLibrary_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  markStartup("app-library-loaded");
  if (!appLibrary_) {
    const char* why = dlerror();
    fail("cannot load the application library " + path.string() + ": " + (why ? why : "unknown error"));
  }
  auto entry = reinterpret_cast<ApplicationEntry>(dlsym(appLibrary_, kApplicationEntrySymbol));
  if (!entry)
    fail("the application library " + path.string() + " has no entry point " + kApplicationEntrySymbol);

  const auto& args = project_.entrypointArguments();
  std::vector<const char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  int status = entry(static_cast<int>(args.size()), argv.data());
  if (status != 0) fail("the application entry failed with status " + std::to_string(status), status);
}

}  // namespace narvo::engine
