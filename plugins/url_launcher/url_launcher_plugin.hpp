#pragma once
#include "engine/plugin_registry.hpp"

namespace narvo::plugins {

inline constexpr const char* kUrlLauncherPluginName = "UrlLauncherPlugin";
inline constexpr const char* kUrlLauncherChannel = "narvo/url_launcher";

// Registers the plug-in's channel on the registrar's messenger. Main loop only.
void registerUrlLauncherPlugin(engine::PluginRegistrar& registrar);

}  // namespace narvo::plugins
