// The start-up benchmark's anchor: a gtkmm application whose window holds one label, started
// the way the player is (a GtkApplication activated from its command line). Prints the same
// milestones the player prints under NARVO_STARTUP_TRACE: "window-mapped" and "sign-in-painted"
// (here: the label's first draw), then stays until it is terminated.
#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/label.h>

#include "engine/startup_trace.hpp"

namespace {

class LabelWindow : public Gtk::ApplicationWindow {
 public:
  LabelWindow() : label_("Narvo") {
    set_title("startup baseline");
    set_default_size(1280, 800);
    label_.signal_draw().connect_notify([](const Cairo::RefPtr<Cairo::Context>&) {
      narvo::engine::markStartup("sign-in-painted");
    }, true);
    add(label_);
    label_.show();
  }

 protected:
  bool on_map_event(GdkEventAny* event) override {
    narvo::engine::markStartup("window-mapped");
    return Gtk::ApplicationWindow::on_map_event(event);
  }

 private:
  Gtk::Label label_;
};

}  // namespace

int main(int argc, char** argv) {
  auto app = Gtk::Application::create(argc, argv, "com.narvo.startup-baseline", Gio::APPLICATION_FLAGS_NONE);
  LabelWindow* window = nullptr;
  app->signal_activate().connect([&] {
    window = new LabelWindow();
    app->add_window(*window);
    window->show();
  });
  const int status = app->run();
  delete window;
  return status;
}
