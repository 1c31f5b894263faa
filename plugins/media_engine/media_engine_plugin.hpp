#pragma once
#include "engine/plugin_registry.hpp"

namespace narvo::plugins {

inline constexpr const char* kMediaEngineLibsPluginName = "MediaEngineLibsPlugin";
inline constexpr const char* kMediaEngineLibsChannel = "narvo/media_engine";

// Registers the plug-in's channel on the registrar's messenger. Main loop only.
void registerMediaEngineLibsPlugin(engine::PluginRegistrar& registrar);

// The process's one-time libmpv set-up; call it before every mpv_create. It pins LC_NUMERIC
// to "C", which libmpv insists on, so it must run after gtk_init (which resets the locale).
// Any thread; the set-up runs once, later calls return at once.
void ensureMediaEngineInitialized();

}  // namespace narvo::plugins
