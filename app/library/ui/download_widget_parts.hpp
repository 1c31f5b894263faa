#pragma once
// What the download controls share: their colours from the tables' RGB values, and running a
// click's action once the click's own handler has returned. Main thread only.
#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>

#include "app/ui_kit/cores.hpp"

namespace narvo::library::detail {

inline ui_kit::Cor corDe(std::uint32_t rgb, double alfa = 1.0) { return ui_kit::hex(rgb, alfa); }

// After the click's own handler has returned: the action may replace the button it came from.
void depoisDoClique(Gtk::Widget& dono, std::function<void()> acao);

}  // namespace narvo::library::detail
