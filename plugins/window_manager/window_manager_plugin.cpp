#include "plugins/window_manager/window_manager_plugin.hpp"

namespace narvo::plugins {

void registerWindowManagerPlugin(engine::PluginRegistrar& registrar) {}

}  // namespace narvo::plugins
