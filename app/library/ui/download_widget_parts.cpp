/*
 * Queues a click's action as a one-shot idle callback, which does nothing if the owning widget is
 * destroyed first.
 */
#include "app/library/ui/download_widget_parts.hpp"

#include <glibmm/main.h>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::library::detail {

void depoisDoClique(Gtk::Widget& dono, std::function<void()> acao) {
  Glib::signal_idle().connect_once(sigc::track_obj(std::move(acao), dono), ui_kit::kAfterEventPriority);
}

}  // namespace narvo::library::detail
