#pragma once
#include "engine/plugin_registry.hpp"

namespace narvo::plugins {

inline constexpr const char* kSecureStoragePluginName = "SecureStoragePlugin";
inline constexpr const char* kSecureStorageChannel = "narvo/secure_storage";

// Registers the plug-in's channel on the registrar's messenger. Main loop only.
void registerSecureStoragePlugin(engine::PluginRegistrar& registrar);

}  // namespace narvo::plugins
