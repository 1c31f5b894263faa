#pragma once
// Native plug-ins register here by name; each gets the platform end of the bridge.
#include <memory>
#include <string>

#include "engine/messenger.hpp"

namespace narvo::engine {

class View;

// Base of a plug-in object kept alive by the view for the rest of its life.
class Plugin {
 public:
  virtual ~Plugin() = default;
};

// Short-lived handle a plug-in uses while registering. Main loop only.
class PluginRegistrar {
 public:
  PluginRegistrar(View& view, std::string pluginName) : view_(view), name_(std::move(pluginName)) {}

  const std::string& pluginName() const { return name_; }
  BinaryMessenger& messenger() const { return BinaryMessenger::platformEnd(); }
  View& view() const { return view_; }
  // The view owns the plug-in from now on; plug-ins are destroyed in reverse order of adding.
  void addPlugin(std::unique_ptr<Plugin> plugin);

 private:
  View& view_;
  std::string name_;
};

class PluginRegistry {
 public:
  virtual ~PluginRegistry() = default;
  virtual std::unique_ptr<PluginRegistrar> registrarForPlugin(const std::string& pluginName) = 0;
};

}  // namespace narvo::engine
