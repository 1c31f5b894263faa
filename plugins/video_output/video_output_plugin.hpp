#pragma once
#include "engine/plugin_registry.hpp"

namespace narvo::plugins {

inline constexpr const char* kVideoOutputPluginName = "VideoOutputPlugin";
inline constexpr const char* kVideoOutputChannel = "narvo/video_output";

// Registers the plug-in's channel on the registrar's messenger. Main loop only.
// Each surface is a GtkGLArea registered on the view as a platform widget under its id; the
// application packs it. Surfaces borrow the application's mpv handle: release a surface before
// mpv_terminate_destroy on its handle. The view's death releases every surface.
// "createSurface" {"handle", "width", "height", "keepContexts"}: with keepContexts the area keeps
// its GL and render contexts while it moves between parents of one window (see VideoSurface).
void registerVideoOutputPlugin(engine::PluginRegistrar& registrar);

}  // namespace narvo::plugins
