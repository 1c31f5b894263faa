/*
 * Walks a constant table of plug-in names and registration functions, asks the registry for a
 * registrar under each name and passes it to the matching function. All of it happens
 * synchronously, before the call returns.
 */
#include "runner/register_plugins.hpp"

#include "plugins/media_engine/media_engine_plugin.hpp"
#include "plugins/screen_info/screen_info_plugin.hpp"
#include "plugins/secure_storage/secure_storage_plugin.hpp"
#include "plugins/url_launcher/url_launcher_plugin.hpp"
#include "plugins/video_output/video_output_plugin.hpp"
#include "plugins/volume_control/volume_control_plugin.hpp"
#include "plugins/window_manager/window_manager_plugin.hpp"

using namespace narvo::plugins;

void register_plugins(narvo::engine::PluginRegistry* registry) {
  struct Entry {
    const char* name;
    // The registrar is only lent for the call; the loop gives up its own hold right after.
    void (*registerWith)(narvo::engine::PluginRegistrar&);
  };
  // Table order is registration order; a plug-in without a row here is not registered by this
  // function.
  static constexpr Entry kPlugins[] = {
      {kSecureStoragePluginName, registerSecureStoragePlugin},
      {kMediaEngineLibsPluginName, registerMediaEngineLibsPlugin},
      {kVideoOutputPluginName, registerVideoOutputPlugin},
      {kScreenInfoPluginName, registerScreenInfoPlugin},
      {kUrlLauncherPluginName, registerUrlLauncherPlugin},
      {kVolumeControlPluginName, registerVolumeControlPlugin},
      {kWindowManagerPluginName, registerWindowManagerPlugin},
  };
  for (const auto& plugin : kPlugins) {
    auto registrar = registry->registrarForPlugin(plugin.name);
    plugin.registerWith(*registrar);
  }  // each registrar is released as the loop moves on
}
