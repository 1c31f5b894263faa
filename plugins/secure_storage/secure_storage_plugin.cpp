#include "plugins/secure_storage/secure_storage_plugin.hpp"

namespace narvo::plugins {

void registerSecureStoragePlugin(engine::PluginRegistrar& registrar) {}

}  // namespace narvo::plugins
