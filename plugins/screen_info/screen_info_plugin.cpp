#include "plugins/screen_info/screen_info_plugin.hpp"

namespace narvo::plugins {

void registerScreenInfoPlugin(engine::PluginRegistrar& registrar) {}

}  // namespace narvo::plugins
