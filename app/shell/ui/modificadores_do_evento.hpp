#pragma once
// The shell's modifier bits of a GDK key event, for every key map of the program.
#include <glib.h>

namespace narvo::shell {

// The KeyModifier bits of a GDK modifier state (Num Lock, Caps Lock and the rest dropped).
unsigned eventModifiers(guint estado);

}  // namespace narvo::shell
