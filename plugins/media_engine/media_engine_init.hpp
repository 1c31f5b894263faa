#pragma once
// The process's one-time libmpv set-up, without GTK, for the plug-in and for application code
// that creates mpv cores itself.

namespace narvo::plugins {

// Call it before every mpv_create. It pins LC_NUMERIC to "C", which libmpv insists on, so it
// must run after gtk_init (which resets the locale). Any thread; the set-up runs once, later
// calls return at once.
void ensureMediaEngineInitialized();

}  // namespace narvo::plugins
