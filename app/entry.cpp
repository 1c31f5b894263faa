// Exported entry of the application library, called by the engine once the view is realised.
#include <string>
#include <vector>

#include "engine/method_channel.hpp"

namespace {
// Lives for the whole run: window requests go through it.
narvo::engine::MethodChannel& windowChannel() {
  static auto* channel =
      new narvo::engine::MethodChannel(narvo::engine::BinaryMessenger::applicationEnd(), "narvo/window_manager");
  return *channel;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int narvo_app_main(int argc, const char* const* argv) {
  std::vector<std::string> args(argv, argv + argc);
  bool minimized = false;
  for (const auto& a : args) minimized = minimized || a == "--minimizado";
  if (!minimized) {
    windowChannel().invokeMethod("show");
    windowChannel().invokeMethod("focus");
  }
  return 0;
}
