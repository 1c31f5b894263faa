// A stand-in application library: records what the engine hands it, then shows the window
// unless started with "--minimizado", as the real application does.
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/view.hpp"

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// name in the loaded library.
extern "C" __attribute__((visibility("default"))) int narvo_app_main(int argc, const char* const* argv) {
  const char* record = std::getenv("NARVO_TEST_RECORD");
  auto* view = narvo::engine::implicitView();
  GtkWindow* window = view ? view->window() : nullptr;
  // Appending keeps the lines of an earlier entry, so being entered twice would leave two "done"
  // lines.
  std::ofstream out(record, std::ios::app);
  out << "argc=" << argc << "\n";
  bool minimized = false;
  for (int i = 0; i < argc; ++i) {
    out << "arg=" << argv[i] << "\n";
    minimized = minimized || std::string(argv[i]) == "--minimizado";
  }
  // This path never writes "done", so a test waiting for it times out.
  if (!window) {
    out << "error=no window\n";
    return 3;
  }
  out << "plugins=";
  for (const auto& name : view->registeredPluginNames()) out << name << ",";
  out << "\n";
  int w = 0, h = 0;
  gtk_window_get_default_size(window, &w, &h);
  // May be null, which must not be streamed as a C string; it is recorded as an empty name.
  const char* iconName = gtk_window_get_icon_name(window);
  out << "title=" << gtk_window_get_title(window) << "\n"
      << "default=" << w << "x" << h << "\n"
      << "visible=" << gtk_widget_get_visible(GTK_WIDGET(window)) << "\n"
      << "realized=" << gtk_widget_get_realized(GTK_WIDGET(window)) << "\n"
      << "icon_pixbuf=" << (gtk_window_get_icon(window) != nullptr) << "\n"
      << "icon_name=" << (iconName ? iconName : "") << "\n";
  // Comes after the state was recorded, so "visible" tells what the caller had done, not this
  // call.
  if (!minimized) gtk_widget_show(GTK_WIDGET(window));
  out << "done\n";
  return 0;
}
