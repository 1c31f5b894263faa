#include "plugins/url_launcher/url_launcher_plugin.hpp"

namespace narvo::plugins {

void registerUrlLauncherPlugin(engine::PluginRegistrar& registrar) {}

}  // namespace narvo::plugins
