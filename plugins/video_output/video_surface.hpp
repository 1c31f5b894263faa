#pragma once
// One GtkGLArea showing one mpv core through libmpv's OpenGL render API.
#include <gtk/gtk.h>
#include <mpv/client.h>
#include <mpv/render.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace narvo::plugins {

// The area holds a render context for as long as it is realised: created on realize with the
// area's GL context current, freed on unrealize (or release) with it current again. The mpv
// handle is borrowed; its owner must release the surface before destroying the handle, since
// libmpv needs every render context gone first. Main loop only.
class VideoSurface : public std::enable_shared_from_this<VideoSurface> {
 public:
  // onFirstFrame runs once, on the main loop, right after the first video frame is drawn.
  static std::shared_ptr<VideoSurface> create(mpv_handle* mpv, std::function<void()> onFirstFrame);
  ~VideoSurface();
  VideoSurface(const VideoSurface&) = delete;
  VideoSurface& operator=(const VideoSurface&) = delete;

  // The GtkGLArea; the surface holds a reference until release().
  GtkWidget* widget() const { return area_; }
  // A negative side leaves that side unconstrained.
  void setSizeRequest(double width, double height);
  bool hasRenderContext() const { return render_ != nullptr; }
  // Takes the area out of its parent and frees the render context. Idempotent.
  void release();

 private:
  VideoSurface(mpv_handle* mpv, std::function<void()> onFirstFrame);

  static void onRealize(GtkWidget* widget, gpointer self);
  static void onUnrealize(GtkWidget* widget, gpointer self);
  static gboolean onRender(GtkGLArea* area, GdkGLContext* context, gpointer self);
  // libmpv's update callback: any mpv thread, only posts to the main loop.
  static void onMpvUpdate(void* self) noexcept;

  void createRenderContext();
  void freeRenderContext();
  void render();

  mpv_handle* mpv_;
  std::function<void()> onFirstFrame_;
  GtkWidget* area_ = nullptr;
  mpv_render_context* render_ = nullptr;
  bool firstFrameShown_ = false;
};

}  // namespace narvo::plugins
