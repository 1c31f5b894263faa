#pragma once
#include "engine/plugin_registry.hpp"
#include "plugins/media_engine/media_engine_init.hpp"

namespace narvo::plugins {

inline constexpr const char* kMediaEngineLibsPluginName = "MediaEngineLibsPlugin";
inline constexpr const char* kMediaEngineLibsChannel = "narvo/media_engine";

// Registers the plug-in's channel on the registrar's messenger. Main loop only.
void registerMediaEngineLibsPlugin(engine::PluginRegistrar& registrar);

}  // namespace narvo::plugins
