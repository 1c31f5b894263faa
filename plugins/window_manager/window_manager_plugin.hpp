#pragma once
#include "engine/plugin_registry.hpp"

namespace narvo::plugins {

inline constexpr const char* kWindowManagerPluginName = "WindowManagerPlugin";
inline constexpr const char* kWindowManagerChannel = "narvo/window_manager";

// Registers the plug-in's channel on the registrar's messenger. Main loop only.
void registerWindowManagerPlugin(engine::PluginRegistrar& registrar);

}  // namespace narvo::plugins
