/*
 * Checks the view that holds plug-ins, platform widgets and the application's content, along with
 * the paths of the bundle it is built from. A view is the implicit one while it lives and takes
 * its plug-ins down with it. Platform widgets are registered under an id, can be placed as content
 * and are removed by that id. The painting test needs a display, since it reads a pixel back from
 * the screen.
 */
#include "engine/view.hpp"

#include <gtest/gtest.h>

#include "tests/support/main_loop.hpp"
#include "tests/support/screenshot.hpp"

using namespace narvo::engine;
using namespace std::chrono_literals;

namespace {
// Writes its name to the log when destroyed, which makes the order of destruction visible. The log
// must outlive the view that owns the plug-in.
struct Tracked : Plugin {
  std::vector<std::string>* log;
  std::string name;
  Tracked(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  ~Tracked() override { log->push_back(name); }
};
}  // namespace

TEST(Project, BundleLayout) {
  Project p("/opt/narvo");
  EXPECT_EQ(p.assetsDirectory(), "/opt/narvo/data/app_assets");
  EXPECT_EQ(p.applicationLibraryPath(), "/opt/narvo/lib/libnarvo_app.so");
  EXPECT_EQ(Project::defaultLayout().bundleDirectory(), executableDirectory());
  EXPECT_FALSE(executableDirectory().empty());
}

TEST(View, IsTheImplicitViewAndOwnsItsPlugins) {
  std::vector<std::string> destroyed;
  {
    View view(Project("/tmp"));
    EXPECT_EQ(implicitView(), &view);
    for (const char* name : {"First", "Second"}) {
      auto registrar = view.registrarForPlugin(name);
      EXPECT_EQ(registrar->pluginName(), name);
      registrar->addPlugin(std::make_unique<Tracked>(&destroyed, name));
    }
    EXPECT_EQ(view.registeredPluginNames(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_TRUE(destroyed.empty());
  }
  // Plug-ins go in reverse order of registration, so a later one is destroyed before those it may
  // build on.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"Second", "First"}));
  EXPECT_EQ(implicitView(), nullptr);
}

TEST(View, PlatformWidgetsAreKeptUntilRemoved) {
  View view(Project("/tmp"));
  GtkWidget* area = gtk_drawing_area_new();
  // GObject sets the variable to null when the widget goes, so the check below reads null and not
  // a stale address.
  g_object_add_weak_pointer(G_OBJECT(area), reinterpret_cast<gpointer*>(&area));
  view.registerPlatformWidget(7, area);
  EXPECT_EQ(view.platformWidget(7), area);
  view.setContent(area);  // placed by the application, then removed by id
  view.removePlatformWidget(7);
  EXPECT_EQ(view.platformWidget(7), nullptr);
  EXPECT_EQ(area, nullptr) << "the widget should be gone once nobody holds it";
  view.setContent(gtk_label_new("next"));  // must not touch the widget that is gone
}

TEST(View, PaintsItsBackgroundColour) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 120);
  View view(Project("/tmp"));
  GdkRGBA red;
  gdk_rgba_parse(&red, "#ff0000");
  view.setBackgroundColor(red);
  gtk_container_add(GTK_CONTAINER(window), view.widget());
  gtk_widget_show_all(window);
  // Gives the window time to appear and paint. The pixel read next, 100, 60, is the middle of a
  // 200 x 120 window at 0, 0.
  narvo::test::runMainLoopFor(300ms);

  guint8 r = 0, g = 0, b = 0;
  ASSERT_TRUE(narvo::test::screenPixel(100, 60, r, g, b));
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  gtk_widget_destroy(window);
}
