#pragma once
#include "engine/plugin_registry.hpp"

namespace narvo::plugins {

inline constexpr const char* kVideoOutputPluginName = "VideoOutputPlugin";
inline constexpr const char* kVideoOutputChannel = "narvo/video_output";

// Registers the plug-in's channel on the registrar's messenger. Main loop only.
void registerVideoOutputPlugin(engine::PluginRegistrar& registrar);

}  // namespace narvo::plugins
