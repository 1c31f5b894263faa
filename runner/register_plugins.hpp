#pragma once
#include "engine/plugin_registry.hpp"

// Registers the seven native plug-ins with the registry, in their fixed order.
void register_plugins(narvo::engine::PluginRegistry* registry);
