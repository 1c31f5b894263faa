#pragma once
#include "engine/plugin_registry.hpp"

namespace narvo::plugins {

inline constexpr const char* kVolumeControlPluginName = "VolumeControlPlugin";
inline constexpr const char* kVolumeControlChannel = "narvo/volume_control";

// Registers the plug-in's channel on the registrar's messenger. Main loop only.
void registerVolumeControlPlugin(engine::PluginRegistrar& registrar);

}  // namespace narvo::plugins
