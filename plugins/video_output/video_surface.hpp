#pragma once
// One GtkGLArea showing one mpv core through libmpv's OpenGL render API.
#include <gtk/gtk.h>
#include <mpv/client.h>
#include <mpv/render.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace narvo::plugins {

// The area's GL context and the mpv render context are made when it is realised. By default
// both are freed when it is unrealised. A surface made to keep them keeps both while the area
// moves between parents of the same toplevel window (a player view replaced by the next one):
// the area takes the kept GL context back when it is realised again, so neither is made anew
// per player. Kept contexts are freed with release(), when the area is realised in another
// toplevel, or when its toplevel goes. The mpv handle is borrowed; its owner must release the
// surface before destroying the handle, since libmpv needs every render context gone first
// (with kept contexts, unparenting the area is not enough). Main loop only.
class VideoSurface : public std::enable_shared_from_this<VideoSurface> {
 public:
  // onFirstFrame runs on the main loop right after the first video frame is drawn, once each
  // time the surface is realised (a kept surface goes on to the next player's view).
  static std::shared_ptr<VideoSurface> create(mpv_handle* mpv, std::function<void()> onFirstFrame,
                                              bool keepContexts = false);
  ~VideoSurface();
  VideoSurface(const VideoSurface&) = delete;
  VideoSurface& operator=(const VideoSurface&) = delete;

  // The GtkGLArea; the surface holds a reference until release().
  GtkWidget* widget() const { return area_; }
  // A negative side leaves that side unconstrained.
  void setSizeRequest(double width, double height);
  bool hasRenderContext() const { return render_ != nullptr; }
  // Render contexts made so far (each with its GL context; a reuse makes none). For tests.
  int renderContextsMade() const { return renderContextsMade_; }
  // Takes the area out of its parent and frees the render context. Idempotent.
  void release();

 private:
  VideoSurface(mpv_handle* mpv, std::function<void()> onFirstFrame, bool keepContexts);

  static void onRealize(GtkWidget* widget, gpointer self);
  static void onUnrealize(GtkWidget* widget, gpointer self);
  static GdkGLContext* onCreateContext(GtkGLArea* area, gpointer self);
  static void onToplevelUnrealize(GtkWidget* toplevel, gpointer self);
  static gboolean onRender(GtkGLArea* area, GdkGLContext* context, gpointer self);
  // libmpv's update callback: any mpv thread, only posts to the main loop.
  static void onMpvUpdate(void* self) noexcept;

  void createRenderContext();
  void freeRenderContext();
  void watchToplevel(GtkWidget* toplevel);
  void render();

  mpv_handle* mpv_;
  std::function<void()> onFirstFrame_;
  bool keepContexts_;
  GtkWidget* area_ = nullptr;
  mpv_render_context* render_ = nullptr;
  // Owned reference; the render context's GL objects live in it.
  GdkGLContext* context_ = nullptr;
  GtkWidget* toplevel_ = nullptr;  // watched while a context is kept
  gulong toplevelUnrealize_ = 0;
  int renderContextsMade_ = 0;
  bool firstFrameShown_ = false;
};

}  // namespace narvo::plugins
