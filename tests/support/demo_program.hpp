#pragma once
// What the demo programs (app/**/demo) share: the flags they all take, the toolkit's start, the
// capture that saves the window and quits, and the main loop. Demos sit above the layers, as
// tests do, and use this test support.
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/support/screenshot.hpp"

namespace narvo::test {

// The flags every demo takes; a demo sets its own defaults before reading them. Keep the order:
// demos unpack them with a structured binding.
struct DemoArgs {
  std::string captura;           // --captura=FILE.png: the window saved after `espera` ms, then quit
  int espera = 2500;             // --espera=MS
  double zoom = 1.0;             // --zoom=F
  bool ingles = false;           // --en: English texts (Portuguese otherwise)
  int janelaW = 0, janelaH = 0;  // --janela=WxH
};

// The value of "--name=value" when `arg` is that flag.
inline std::optional<std::string> demoFlag(const std::string& arg, std::string_view name) {
  if (arg.rfind(name, 0) != 0) return std::nullopt;
  return arg.substr(name.size());
}

// Reads argv: the common flags into `args`, any other through `own` (the demo's flags; it says
// whether it took the argument). False, after naming it, for an argument neither knows.
inline bool readDemoArgs(int argc, char** argv, const char* program, DemoArgs& args,
                         const std::function<bool(const std::string&)>& own = {}) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (auto v = demoFlag(a, "--captura=")) args.captura = *v;
    else if (auto v = demoFlag(a, "--espera=")) args.espera = std::stoi(*v);
    else if (auto v = demoFlag(a, "--zoom=")) args.zoom = std::stod(*v);
    else if (a == "--en") args.ingles = true;
    else if (auto v = demoFlag(a, "--janela=")) {
      args.janelaW = std::stoi(*v);
      args.janelaH = std::stoi(v->substr(v->find('x') + 1));
    } else if (!own || !own(a)) {
      std::cerr << program << ": unknown argument " << a << "\n";
      return false;
    }
  }
  return true;
}

// GTK and gtkmm started on this thread, the zoom, the kit's theme and the message set of `language`.
inline void startDemoToolkit(char** argv, double zoom, const std::string& language) {
  int gargc = 1;
  gtk_init(&gargc, &argv);
  Gtk::Main::init_gtkmm_internals();
  core::markMainThread();
  core::setGlobalUiZoom(zoom);
  ui_kit::instalarTemaDoKit();
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale(language)));
}

// With a file: the window saved to it `ms` from now, then the loop quits.
inline void saveDemoWindowAfter(Gtk::Window& janela, const std::string& png, int ms) {
  if (png.empty()) return;
  Glib::signal_timeout().connect_once(
      [&janela, png] {
        saveWidgetScreenshot(GTK_WIDGET(janela.gobj()), png);
        gtk_main_quit();
      },
      ms);
}

// The same for a window that plays video, as drawn now: with a video playing there is always
// another event pending, so the display is synced and the window's own pixels are read.
inline void saveDrawnDemoWindowAfter(Gtk::Window& janela, const std::string& png, int ms) {
  if (png.empty()) return;
  Glib::signal_timeout().connect_once(
      [&janela, png] {
        gdk_display_sync(gdk_display_get_default());
        GtkWidget* topo = GTK_WIDGET(janela.gobj());
        if (GdkPixbuf* foto = gdk_pixbuf_get_from_window(gtk_widget_get_window(topo), 0, 0,
                                                         gtk_widget_get_allocated_width(topo),
                                                         gtk_widget_get_allocated_height(topo))) {
          gdk_pixbuf_save(foto, png.c_str(), "png", nullptr, nullptr);
          g_object_unref(foto);
        }
        gtk_main_quit();
      },
      ms);
}

// Runs the loop until the window hides or something quits it.
inline void runDemo(Gtk::Window& janela) {
  janela.signal_hide().connect([] { gtk_main_quit(); });
  gtk_main();
}

}  // namespace narvo::test
