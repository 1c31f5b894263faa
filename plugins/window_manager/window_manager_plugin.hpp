#pragma once
#include "engine/plugin_registry.hpp"

namespace narvo::plugins {

inline constexpr const char* kWindowManagerPluginName = "WindowManagerPlugin";
inline constexpr const char* kWindowManagerChannel = "narvo/window_manager";

// Registers the plug-in's channel on the registrar's messenger. Main loop only.
// Every call acts on the window holding the view at that moment ("no_window" when there is
// none) and connects that window's signals if not yet done. Events go back on the same
// channel as "onEvent" {"eventName": ...}; state events follow what the window manager reports.
void registerWindowManagerPlugin(engine::PluginRegistrar& registrar);

}  // namespace narvo::plugins
