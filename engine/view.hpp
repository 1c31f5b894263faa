#pragma once
// The GTK container the application fills, the plug-in registry and the engine start.
// GTK-level: native code and screens only, never application logic.
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/plugin_registry.hpp"
#include "engine/project.hpp"

namespace narvo::engine {

// Owns its GtkWidget (a GtkOverlay, held by a reference) and the registered plug-ins.
// Creating a view makes it the process's implicit view. Main loop only.
class View : public PluginRegistry {
 public:
  explicit View(Project project);
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  GtkWidget* widget() const { return widget_; }
  // The top-level window holding the view, or nullptr before it is added to one.
  GtkWindow* window() const;
  const Project& project() const { return project_; }

  void setBackgroundColor(const GdkRGBA& color);
  const GdkRGBA& backgroundColor() const { return background_; }

  // The application's content fills the view; overlays stack above it.
  void setContent(GtkWidget* content);
  void addOverlay(GtkWidget* overlay);

  // Widgets that plug-ins create for the application to place (video surfaces), by id.
  // The view keeps a reference until the id is removed.
  void registerPlatformWidget(std::int64_t id, GtkWidget* widget);
  void removePlatformWidget(std::int64_t id);
  GtkWidget* platformWidget(std::int64_t id) const;

  std::unique_ptr<PluginRegistrar> registrarForPlugin(const std::string& pluginName) override;
  void addPlugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }
  const std::vector<std::string>& registeredPluginNames() const { return pluginNames_; }

  // When the view is realised, the application library is loaded and entered on the next
  // main-loop iteration (after the runner has registered the plug-ins). Off by default so
  // that tests can host a view without an application.
  void startApplicationOnRealize();

  // Called from the application entry's failure path and the loader: message on stderr, exit.
  [[noreturn]] static void fail(const std::string& message, int status = 1);

 private:
  static void onRealize(GtkWidget* widget, gpointer self);
  static gboolean onDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean onFocus(GtkWidget* widget, GtkDirectionType direction, gpointer);
  void runApplication();

  Project project_;
  GtkWidget* widget_ = nullptr;
  GtkWidget* content_ = nullptr;
  GdkRGBA background_{0, 0, 0, 1};
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<std::string> pluginNames_;
  std::map<std::int64_t, GtkWidget*> platformWidgets_;
  bool startOnRealize_ = false;
  bool started_ = false;
  void* appLibrary_ = nullptr;
};

// The process's implicit view: the one the application fills. nullptr before one exists.
View* implicitView();

// Signature of the application library's exported entry.
using ApplicationEntry = int (*)(int argc, const char* const* argv);
inline constexpr const char* kApplicationEntrySymbol = "narvo_app_main";

}  // namespace narvo::engine
