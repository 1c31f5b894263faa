#pragma once
// The single floating toast: a new one hides the one on screen (it leaves with its animation)
// and queued ones show one at a time, so at most one is visible. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <chrono>
#include <deque>
#include <string>

namespace narvo::ui_kit {

struct ToastOptions {
  bool error = false;
  std::chrono::milliseconds duration{4000};
  std::string icon;  // default: error_outline when error, else check_circle_outline
};

namespace test {
struct DesktopMessengerTestAccess;
}

class DesktopMessenger : public Gtk::Revealer {
  // The tests reach its state through it.
  friend struct test::DesktopMessengerTestAccess;

 public:
  DesktopMessenger();
  ~DesktopMessenger() override;

  void showMessage(const std::string& message, ToastOptions options);

 private:
  struct Toast {
    std::string message;
    ToastOptions options;
  };
  void hideCurrent();
  void showNext();
  void onTransitionDone();

  Gtk::Box box_;
  Gtk::Label* icon_ = nullptr;
  Gtk::Label message_;
  std::deque<Toast> queue_;
  bool visible_ = false;
  bool leaving_ = false;
  sigc::connection timer_;
  sigc::connection transition_;
};

// The application-wide key of the toast messenger: the root navigator installs its messenger
// here while it exists.
struct MessengerKey {
  DesktopMessenger* current = nullptr;
};
MessengerKey& chaveDoMensageiroGlobal();

// Shows a toast on the application's messenger; silently nothing when none is mounted.
void mostrarAviso(const std::string& message, ToastOptions options = {});

}  // namespace narvo::ui_kit
