/*
 * Creates and releases video surfaces at the application's request and answers each call before
 * the handler returns. Creating a surface wraps the given mpv handle, registers its widget on the
 * view and files the surface under a new id. That id then names the surface in later calls, in the
 * view and in the first-frame event. Releasing undoes both registrations, whether by a call or
 * when the plug-in is destroyed.
 */
#include "plugins/video_output/video_output_plugin.hpp"

#include <cstdint>
#include <map>
#include <memory>

#include "engine/method_channel.hpp"
#include "engine/view.hpp"
#include "plugins/media_engine/media_engine_plugin.hpp"
#include "plugins/video_output/video_surface.hpp"

namespace narvo::plugins {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodResult;

namespace {

class VideoOutputPlugin : public engine::Plugin {
 public:
  explicit VideoOutputPlugin(engine::View& view)
      : view_(view), channel_(engine::BinaryMessenger::platformEnd(), kVideoOutputChannel) {
    channel_.setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
      handle(call, *result);
    });
  }

  ~VideoOutputPlugin() override {
    // Clearing the handler first keeps new calls out while the map is drained. Each pass looks up
    // begin() afresh because releaseSurface() erases that entry.
    channel_.setMethodCallHandler(nullptr);
    while (!surfaces_.empty()) releaseSurface(surfaces_.begin()->first);
  }

 private:
  void handle(const MethodCall& call, MethodResult& result) {
    const EncodableValue& args = call.arguments;
    if (call.method == "createSurface") return createSurface(args, result);
    if (call.method == "surfaceCount") return result.success(static_cast<std::int64_t>(surfaces_.size()));
    if (call.method != "setSurfaceSize" && call.method != "releaseSurface") return result.notImplemented();

    const EncodableValue* id = args.find("id");
    if (!id || !id->is<std::int64_t>()) return result.error("bad_args", "an integer \"id\" is required");
    auto it = surfaces_.find(id->asInt());
    if (it == surfaces_.end()) return result.error("no_surface", "no video surface with id " + std::to_string(id->asInt()));
    if (call.method == "setSurfaceSize") {
      // A side left out becomes -1, so sending only a width of 640 also lifts an earlier height
      // request.
      it->second->setSizeRequest(args.doubleOr("width", -1), args.doubleOr("height", -1));
    } else {
      releaseSurface(it->first);
    }
    result.success();
  }

  void createSurface(const EncodableValue& args, MethodResult& result) {
    const EncodableValue* handle = args.find("handle");
    if (!handle || !handle->is<std::int64_t>() || handle->asInt() == 0)
      return result.error("bad_args", "\"handle\" must be the address of an initialised mpv_handle");
    auto* mpv = reinterpret_cast<mpv_handle*>(static_cast<std::intptr_t>(handle->asInt()));
    // Ids are not reused, so a late call for a released surface gets "no_surface" instead of
    // reaching a newer one.
    std::int64_t id = nextId_++;
    auto surface = VideoSurface::create(
        mpv, [this, id] { channel_.invokeMethod("onFirstFrame", EncodableMap{{"id", id}}); }, args.boolOr("keepContexts", false));
    surface->setSizeRequest(args.doubleOr("width", -1), args.doubleOr("height", -1));
    view_.registerPlatformWidget(id, surface->widget());
    surfaces_.emplace(id, std::move(surface));
    result.success(EncodableMap{{"id", id}});
  }

  void releaseSurface(std::int64_t id) {
    // Taking the entry out of the map first makes a repeated release a no-op, and the node keeps
    // the surface alive until the view has dropped its widget.
    auto node = surfaces_.extract(id);
    if (node.empty()) return;
    node.mapped()->release();
    view_.removePlatformWidget(id);
  }

  engine::View& view_;
  engine::MethodChannel channel_;
  std::map<std::int64_t, std::shared_ptr<VideoSurface>> surfaces_;
  std::int64_t nextId_ = 1;
};

}  // namespace

void registerVideoOutputPlugin(engine::PluginRegistrar& registrar) {
  // Surfaces draw mpv cores that the application creates after this point.
  ensureMediaEngineInitialized();
  registrar.addPlugin(std::make_unique<VideoOutputPlugin>(registrar.view()));
}

}  // namespace narvo::plugins
