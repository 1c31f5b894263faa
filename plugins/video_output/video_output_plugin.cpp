#include "plugins/video_output/video_output_plugin.hpp"

namespace narvo::plugins {

void registerVideoOutputPlugin(engine::PluginRegistrar& registrar) {}

}  // namespace narvo::plugins
