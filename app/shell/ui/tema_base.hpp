#pragma once
// The screen-wide stylesheet: dark palette and sizes in logical pixels drawn times the UI zoom.
// Regenerated whenever the scaled binding lays the interface out with another zoom.
#include <string>

namespace narvo::shell {

// The stylesheet for a zoom factor (1.0 = sizes as given).
std::string cssDoTemaBase(double zoom);

// Installs the stylesheet on the default screen once, and follows the scaled binding from the
// first call that finds it. Main thread.
void instalarTemaBase();

}  // namespace narvo::shell
