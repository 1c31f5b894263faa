#include "runner/my_application.hpp"

#include <string>
#include <vector>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "engine/startup_trace.hpp"
#include "engine/view.hpp"
#include "plugins/media_engine/mpv_prefetch.hpp"
#include "runner/register_plugins.hpp"
#include "runner/window_icon.hpp"

struct _MyApplication {
  GtkApplication parent_instance;
  gchar** entrypoint_arguments;  // argv[1..], NULL-terminated; owned
  GtkWindow* window;                  // owned by GTK through the application's window list
  narvo::engine::View* view;          // lives as long as the process
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

GtkWindow* my_application_get_window(MyApplication* self) { return self->window; }

#ifdef GDK_WINDOWING_X11
// The window destroyed from outside, not through GTK (another client's XDestroyWindow): GTK
// would tear the widget tree down over windows that are already gone, and every widget still
// animating would find no frame clock. The program ends as a close ends it, with the tree left
// as it is; the event is not passed on.
static GdkFilterReturn on_window_destroyed_outside(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  MyApplication* self = MY_APPLICATION(data);
  const XEvent* event = static_cast<const XEvent*>(xevent);
  if (event->type != DestroyNotify || !self->window) return GDK_FILTER_CONTINUE;
  GdkWindow* ours = gtk_widget_get_window(GTK_WIDGET(self->window));
  if (!ours || gdk_window_is_destroyed(ours)) return GDK_FILTER_CONTINUE;
  GdkWindow* gone = gdk_x11_window_lookup_for_display(gdk_window_get_display(ours), event->xdestroywindow.window);
  if (!gone || gdk_window_is_destroyed(gone) || gdk_window_get_toplevel(gone) != ours) return GDK_FILTER_CONTINUE;
  g_application_quit(G_APPLICATION(self));
  return GDK_FILTER_REMOVE;
}

// GTK destroying the window itself (a close) destroys its X windows too: those are expected.
static void on_window_destroy(GtkWidget*, gpointer data) {
  gdk_window_remove_filter(nullptr, on_window_destroyed_outside, data);
}
#endif

static void my_application_activate(GApplication* application) {
  narvo::engine::markStartup("activated");
  MyApplication* self = MY_APPLICATION(application);
  if (self->window) {
    gtk_widget_show(GTK_WIDGET(self->window));
    gtk_window_deiconify(self->window);
    gtk_window_present(self->window);
    return;
  }

  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));
  self->window = window;
  gtk_window_set_title(window, kWindowTitle);
  apply_window_icon(window, narvo::engine::executableDirectory());
  gtk_window_set_default_size(window, kDefaultWidth, kDefaultHeight);

  auto project = narvo::engine::Project::defaultLayout();
  std::vector<std::string> args;
  for (gchar** a = self->entrypoint_arguments; a && *a; ++a) args.emplace_back(*a);
  project.setEntrypointArguments(std::move(args));

  // The view is never destroyed: the application services it hosts live until exit.
  auto* view = new narvo::engine::View(std::move(project));
  self->view = view;
  GdkRGBA background;
  gdk_rgba_parse(&background, "#000000");
  view->setBackgroundColor(background);
  view->startApplicationOnRealize();
  gtk_widget_show(view->widget());
  gtk_container_add(GTK_CONTAINER(window), view->widget());
  gtk_widget_realize(view->widget());
  gtk_widget_realize(GTK_WIDGET(window));
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)))) {
    gdk_window_add_filter(nullptr, on_window_destroyed_outside, self);
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), self);
  }
#endif
  // Stays hidden: the application shows the window when it is ready. Once it is on screen the
  // disk has done the window's share of a cold start, and libmpv's files are read ahead of
  // their load.
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
    narvo::plugins::prefetchMpvLibrary();
    return FALSE;
  }), nullptr);

  narvo::engine::markStartup("window-realized");
  register_plugins(view);
  gtk_widget_grab_focus(view->widget());
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  g_strfreev(self->entrypoint_arguments);
  self->entrypoint_arguments = g_strdupv(*arguments + 1);

  g_autoptr(GError) error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }
  // In a second process this forwards the activation to the running instance.
  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

static void my_application_startup(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_shutdown(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_APPLICATION_CLASS(klass)->startup = my_application_startup;
  G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication* self) {}

MyApplication* my_application_new() {
  g_set_prgname(kApplicationId);
  return MY_APPLICATION(
      g_object_new(my_application_get_type(), "application-id", kApplicationId, "flags", 0, nullptr));
}
