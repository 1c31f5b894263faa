#pragma once
#include "engine/plugin_registry.hpp"

namespace narvo::plugins {

inline constexpr const char* kScreenInfoPluginName = "ScreenInfoPlugin";
inline constexpr const char* kScreenInfoChannel = "narvo/screen_info";

// Registers the plug-in's channel on the registrar's messenger. Main loop only.
// Monitors are those of the default GdkDisplay, indexed as GDK orders them; "onDisplaysChanged"
// is sent whenever one is added or removed.
void registerScreenInfoPlugin(engine::PluginRegistrar& registrar);

}  // namespace narvo::plugins
