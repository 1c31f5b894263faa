#pragma once
#include "engine/plugin_registry.hpp"

namespace narvo::plugins {

inline constexpr const char* kScreenInfoPluginName = "ScreenInfoPlugin";
inline constexpr const char* kScreenInfoChannel = "narvo/screen_info";

// Registers the plug-in's channel on the registrar's messenger. Main loop only.
void registerScreenInfoPlugin(engine::PluginRegistrar& registrar);

}  // namespace narvo::plugins
