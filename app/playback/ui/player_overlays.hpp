#pragma once
// What the pieces every player lays over its picture share (the icon button, the fading
// wrapper of the bars, the top bar, the volume control and the on-screen message, each in its
// own file): the bars' gradient and the icon labels. The pieces know nothing of the screen that
// uses them: each shows what it is given and runs the actions it is given, so the full-window
// player and the live views share them. Main thread only.
#include <cairomm/context.h>
#include <gtkmm/label.h>

#include <string>

#include "app/core/async/value_notifier.hpp"

namespace narvo::playback {

// The bars' dark gradient over a w x h box: `borda` opaque-ish at the edge it starts from (the
// top, or the bottom when `deBaixo`), `meio` halfway, clear at the other edge.
void pintarGradienteDaBarra(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, bool deBaixo, double borda,
                            double meio);

// A label with the Material icon font at a size of the kit's table.
void styleIcon(Gtk::Label& label, const std::string& icon, int size);

}  // namespace narvo::playback
