#include "plugins/media_engine/media_engine_plugin.hpp"

namespace narvo::plugins {

void registerMediaEngineLibsPlugin(engine::PluginRegistrar& registrar) {}

}  // namespace narvo::plugins
