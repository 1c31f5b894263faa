// What every screen demo shares: the common flags, the toolkit's start, the services it puts in
// the root scope and the window's run (shown until closed, or saved to a picture and quit).
#pragma once

#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/escopo_de_provedores.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/support/screenshot.hpp"

namespace narvo::test {

struct DemoArguments {
  std::string capture;             // --captura=FILE.png: saved after the wait, then the demo quits
  double zoom = 1.0;               // --zoom=F
  int width = 1280, height = 800;  // --janela=WxH
  int waitMs = 3000;               // --espera=MS
  bool english = false;            // --en, or --pt where English is the default
};

// Reads the shared flags over `defaults`; every other argument goes to `other`, which returns false
// for one it does not know. An unknown or malformed argument is reported and gives no arguments.
inline std::optional<DemoArguments> readDemoArguments(std::string_view program, int argc, char** argv,
                                                      DemoArguments defaults,
                                                      const std::function<bool(const std::string&)>& other = {}) {
  DemoArguments out = std::move(defaults);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    bool known = true;
    try {
      if (a.rfind("--captura=", 0) == 0) out.capture = a.substr(10);
      else if (a.rfind("--zoom=", 0) == 0) out.zoom = std::stod(a.substr(7));
      else if (a.rfind("--espera=", 0) == 0) out.waitMs = std::stoi(a.substr(9));
      else if (a.rfind("--janela=", 0) == 0) {
        out.width = std::stoi(a.substr(9));
        out.height = std::stoi(a.substr(a.find('x') + 1));
      } else if (a == "--en") out.english = true;
      else if (a == "--pt") out.english = false;
      else known = other && other(a);
    } catch (const std::exception&) {
      known = false;
    }
    if (!known) {
      std::cerr << program << ": unknown argument " << a << "\n";
      return std::nullopt;
    }
  }
  return out;
}

// GTK and gtkmm, the main thread's mark, the zoom, the kit's theme and the interface language.
inline void startDemoToolkit(char** argv, const DemoArguments& args) {
  int gtkArgc = 1;
  gtk_init(&gtkArgc, &argv);
  Gtk::Main::init_gtkmm_internals();
  core::markMainThread();
  core::setGlobalUiZoom(args.zoom);
  ui_kit::instalarTemaDoKit();
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale(args.english ? "en" : "pt")));
}

// A service in the root scope for the demo's lifetime.
template <class T>
class DemoService {
 public:
  explicit DemoService(std::shared_ptr<T> service) : service_(std::move(service)) {
    ui_kit::EscopoDeProvedores::raiz().instalar(service_);
  }
  ~DemoService() { ui_kit::EscopoDeProvedores::raiz().template remover<T>(); }
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;
  T* operator->() const { return service_.get(); }
  T& operator*() const { return *service_; }
  const std::shared_ptr<T>& shared() const { return service_; }

 private:
  std::shared_ptr<T> service_;
};

enum class DemoCapture {
  drawn,     // the window drawn again into a picture
  onScreen,  // what the window shows now, video included
};

// Runs the main loop until the window is closed; with a capture file, saves the window after the
// wait (`beforeCapture` first) and quits.
inline void runDemoWindow(Gtk::Window& window, const DemoArguments& args, DemoCapture how = DemoCapture::drawn,
                          std::function<void()> beforeCapture = {}) {
  if (!args.capture.empty()) {
    Glib::signal_timeout().connect_once(
        [&window, how, capture = args.capture, before = std::move(beforeCapture)] {
          if (before) before();
          GtkWidget* top = GTK_WIDGET(window.gobj());
          if (how == DemoCapture::drawn) {
            saveWidgetScreenshot(top, capture);
          } else {
            // With a video playing there is always another event pending: take the window as it is.
            gdk_display_sync(gdk_display_get_default());
            if (GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), 0, 0,
                                                             gtk_widget_get_allocated_width(top),
                                                             gtk_widget_get_allocated_height(top))) {
              gdk_pixbuf_save(shot, capture.c_str(), "png", nullptr, nullptr);
              g_object_unref(shot);
            }
          }
          gtk_main_quit();
        },
        args.waitMs);
  }
  window.signal_hide().connect([] { gtk_main_quit(); });
  gtk_main();
}

}  // namespace narvo::test
