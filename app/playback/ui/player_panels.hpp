#pragma once
// What the full-window player's panels share (the bottom bar with its seek bar, the media info
// panel, the next-episode card and the end and error overlays, each in its own file): the dark
// box they are drawn on and their margins. Each shows what it is given (the controller's
// notifiers, flags) and runs the actions it is given. Main thread only.
#include <cairomm/context.h>
#include <gtkmm/widget.h>

namespace narvo::playback::detail {

// A dark box with a thin light border, as the panels and cards are drawn.
void caixaEscura(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double alfa, double borda, double raio);

// The same margin above and below (v) and at both sides (h), in logical px.
void margens(Gtk::Widget& w, int v, int h);

}  // namespace narvo::playback::detail
