#include "plugins/volume_control/volume_control_plugin.hpp"

namespace narvo::plugins {

void registerVolumeControlPlugin(engine::PluginRegistrar& registrar) {}

}  // namespace narvo::plugins
