/*
 * Runs the toasts through one reused box: showMessage() queues a toast, showNext() reveals it and
 * starts its timer, hideCurrent() starts its exit, and onTransitionDone() frees the place and
 * calls showNext() again. visible_ stays set from the reveal to the end of the exit, and leaving_
 * marks the exit itself.
 */
#include "app/ui_kit/ui/desktop_messenger.hpp"

#include <glibmm/main.h>
#include <gtkmm/settings.h>
#include <sigc++/adaptors/track_obj.h>

#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

namespace {
}  // namespace

// Created on first use; `current` is null until a messenger is installed.
MessengerKey& chaveDoMensageiroGlobal() {
  static MessengerKey key;
  return key;
}

void mostrarAviso(const std::string& message, ToastOptions options) {
  // Toasts often carry error texts, which can hold stream URLs with user names and passwords.
  if (auto* m = chaveDoMensageiroGlobal().current) m->showMessage(core::sanitizeForLog(message), std::move(options));
}

DesktopMessenger::DesktopMessenger() : box_(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)) {
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
  set_transition_duration(200);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_END);
  set_margin_bottom(core::scaledPx(24));
  box_.get_style_context()->add_class("nv-aviso");
  box_.set_size_request(core::scaledPx(440), -1);
  icon_ = criarIcone("check_circle_outline", 18);
  icon_->set_valign(Gtk::ALIGN_START);
  box_.pack_start(*icon_, Gtk::PACK_SHRINK);
  message_.get_style_context()->add_class("mensagem");
  message_.set_line_wrap(true);
  message_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // With wrapping and the ellipsis, a longer message is cut at the end of its third line.
  message_.set_lines(3);
  message_.set_ellipsize(Pango::ELLIPSIZE_END);
  message_.set_xalign(0);
  message_.set_max_width_chars(1);  // wraps at the box's width, not the text's natural one
  message_.set_hexpand(true);
  box_.pack_start(message_, true, true);
  add(box_);
  box_.show_all();
  set_reveal_child(false);
  property_child_revealed().signal_changed().connect([this] { onTransitionDone(); });
}

// The timer's handler holds a plain `this`, so it must be disconnected here. The key is cleared
// only if it still points at this messenger.
DesktopMessenger::~DesktopMessenger() {
  timer_.disconnect();
  if (chaveDoMensageiroGlobal().current == this) chaveDoMensageiroGlobal().current = nullptr;
}

// While a toast is up, the new one waits for its exit. If B and then C arrive while A is shown, A
// leaves at once, B stays for its full duration and C follows.
void DesktopMessenger::showMessage(const std::string& message, ToastOptions options) {
  hideCurrent();
  queue_.push_back(Toast{message, std::move(options)});
  if (!visible_) showNext();
}

void DesktopMessenger::hideCurrent() {
  if (!visible_ || leaving_) return;
  // Set before the reveal changes, because without animation the end can be reported inside
  // set_reveal_child(). The idle call below then finds leaving_ cleared, and onTransitionDone()
  // returns at once.
  leaving_ = true;
  timer_.disconnect();
  bool noAnimation = !get_mapped();
  if (!noAnimation) {
    gboolean animations = TRUE;
    g_object_get(gtk_settings_get_default(), "gtk-enable-animations", &animations, nullptr);
    noAnimation = !animations;
  }
  set_reveal_child(false);
  if (noAnimation || !get_child_revealed()) {
    // No transition will report its end: leave now, on the next loop turn.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { onTransitionDone(); }, *this),
                                     ui_kit::kAfterEventPriority);
  }
}

void DesktopMessenger::onTransitionDone() {
  // The signal also reports the end of an entrance; only an exit in progress goes on from here.
  if (!leaving_ || get_reveal_child()) return;
  if (get_mapped() && get_child_revealed()) return;  // still leaving
  leaving_ = false;
  // Must be cleared before showNext(), which does nothing while a toast counts as visible.
  visible_ = false;
  hide();
  showNext();
}

void DesktopMessenger::showNext() {
  if (queue_.empty() || visible_) return;
  auto toast = std::move(queue_.front());
  queue_.pop_front();
  visible_ = true;
  auto ctx = box_.get_style_context();
  // The box is shared by all toasts, so the error style of the previous one has to be taken off.
  if (toast.options.error) ctx->add_class("erro");
  else ctx->remove_class("erro");
  mostrarIcone(*icon_, !toast.options.icon.empty() ? toast.options.icon
                   : toast.options.error       ? "error_outline"
                                              : "check_circle_outline");
  message_.set_text(toast.message);
  show();
  set_reveal_child(true);
  // The time runs from the start of the entrance, so the default 4000 ms include its 200 ms.
  // Returning false makes the timer fire once.
  timer_ = Glib::signal_timeout().connect(
      [this] {
        hideCurrent();
        return false;
      },
      unsigned(toast.options.duration.count()));
}

}  // namespace narvo::ui_kit
