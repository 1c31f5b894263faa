#pragma once
// The dark theme: one screen-wide stylesheet with the palette, fonts and component styles of
// the shell and of the UI kit, sizes in logical pixels drawn times the UI zoom. Regenerated
// whenever the scaled binding lays the interface out with another zoom.
#include <string>

namespace narvo::shell {

// The whole theme for a zoom factor (1.0 = sizes as given): the shell's rules followed by the
// kit's (cssDoTemaDoKit). Equal zooms give equal texts.
std::string temaEscuro(double zoom);

// The shell's part alone: palette, fonts, native components and the start-up screens.
std::string cssDoTemaBase(double zoom);

// Installs temaEscuro on the default screen once, and follows the scaled binding from the
// first call that finds it. The kit's own installer is not needed next to it. Main thread.
void instalarTemaBase();

// Generates the theme again when the zoom in effect differs from the one it was made for (a zoom
// change the scaled binding could not report, e.g. before the view had a size). Main thread.
void seguirZoomNoTema();

}  // namespace narvo::shell
