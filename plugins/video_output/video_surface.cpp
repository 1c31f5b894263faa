// epoxy must come before anything else that may pull in GL headers.
#include <epoxy/gl.h>

#include "plugins/video_output/video_surface.hpp"

#include <mpv/render_gl.h>

#include <cstdint>
#include <vector>

#ifdef GDK_WINDOWING_X11
#include <epoxy/glx.h>
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <epoxy/egl.h>
#include <gdk/gdkwayland.h>
#endif

#include "engine/messenger.hpp"

namespace narvo::plugins {

namespace {

// GTK 3 drives GLX on X11 and EGL on Wayland; mpv resolves its GL entry points through the
// matching loader. ctx is the area's GdkDisplay.
void* getProcAddress(void* ctx, const char* name) {
  auto* display = static_cast<GdkDisplay*>(ctx);
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) return reinterpret_cast<void*>(eglGetProcAddress(name));
#endif
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display))
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
#endif
  return nullptr;
}

}  // namespace

std::shared_ptr<VideoSurface> VideoSurface::create(mpv_handle* mpv, std::function<void()> onFirstFrame,
                                                   bool keepContexts) {
  return std::shared_ptr<VideoSurface>(new VideoSurface(mpv, std::move(onFirstFrame), keepContexts));
}

VideoSurface::VideoSurface(mpv_handle* mpv, std::function<void()> onFirstFrame, bool keepContexts)
    : mpv_(mpv), onFirstFrame_(std::move(onFirstFrame)), keepContexts_(keepContexts) {
  area_ = GTK_WIDGET(g_object_ref_sink(gtk_gl_area_new()));
  gtk_widget_set_hexpand(area_, TRUE);
  gtk_widget_set_vexpand(area_, TRUE);
  g_signal_connect(area_, "realize", G_CALLBACK(onRealize), this);
  g_signal_connect(area_, "unrealize", G_CALLBACK(onUnrealize), this);
  g_signal_connect(area_, "render", G_CALLBACK(onRender), this);
  g_signal_connect(area_, "create-context", G_CALLBACK(onCreateContext), this);
}

VideoSurface::~VideoSurface() { release(); }

void VideoSurface::setSizeRequest(double width, double height) {
  if (!area_) return;
  gtk_widget_set_size_request(area_, width < 0 ? -1 : static_cast<int>(width), height < 0 ? -1 : static_cast<int>(height));
}

void VideoSurface::release() {
  if (!area_) return;
  // The render context goes first, while its GL context and window still exist.
  freeRenderContext();
  if (GtkWidget* parent = gtk_widget_get_parent(area_)) gtk_container_remove(GTK_CONTAINER(parent), area_);
  g_signal_handlers_disconnect_by_data(area_, this);
  g_object_unref(area_);
  area_ = nullptr;
}

void VideoSurface::onRealize(GtkWidget*, gpointer data) {
  auto* self = static_cast<VideoSurface*>(data);
  // A kept surface shown again by the next player reports that player's first frame too.
  self->firstFrameShown_ = false;
  self->createRenderContext();
}

void VideoSurface::onUnrealize(GtkWidget*, gpointer data) {
  // Kept contexts stay for the area's next parent.
  auto* self = static_cast<VideoSurface*>(data);
  if (!self->keepContexts_) self->freeRenderContext();
}

GdkGLContext* VideoSurface::onCreateContext(GtkGLArea* area, gpointer data) {
  auto* self = static_cast<VideoSurface*>(data);
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(area));
  if (self->context_) {
    GdkWindow* kept = gdk_gl_context_get_window(self->context_);
    if (kept && window && gdk_window_get_toplevel(kept) == gdk_window_get_toplevel(window) && !gdk_window_is_destroyed(kept))
      return GDK_GL_CONTEXT(g_object_ref(self->context_));
    // Another toplevel draws through other contexts: start again there.
    self->freeRenderContext();
  }
  GError* error = nullptr;
  GdkGLContext* context = window ? gdk_window_create_gl_context(window, &error) : nullptr;
  if (context && !gdk_gl_context_realize(context, &error)) g_clear_object(&context);
  if (!context) {
    gtk_gl_area_set_error(area, error);
    g_clear_error(&error);
    return nullptr;
  }
  self->context_ = GDK_GL_CONTEXT(g_object_ref(context));
  self->watchToplevel(gtk_widget_get_toplevel(GTK_WIDGET(area)));
  return context;
}

void VideoSurface::watchToplevel(GtkWidget* toplevel) {
  if (toplevel == toplevel_) return;
  if (toplevel_) {
    g_signal_handler_disconnect(toplevel_, toplevelUnrealize_);
    g_object_remove_weak_pointer(G_OBJECT(toplevel_), reinterpret_cast<gpointer*>(&toplevel_));
  }
  toplevel_ = toplevel;
  toplevelUnrealize_ = 0;
  if (toplevel_) g_object_add_weak_pointer(G_OBJECT(toplevel_), reinterpret_cast<gpointer*>(&toplevel_));
  // The kept contexts must be freed while the toplevel's window still exists: its unrealize
  // handlers run before the window goes.
  if (toplevel_) toplevelUnrealize_ = g_signal_connect(toplevel_, "unrealize", G_CALLBACK(onToplevelUnrealize), this);
}

void VideoSurface::onToplevelUnrealize(GtkWidget*, gpointer self) { static_cast<VideoSurface*>(self)->freeRenderContext(); }

gboolean VideoSurface::onRender(GtkGLArea*, GdkGLContext*, gpointer self) {
  static_cast<VideoSurface*>(self)->render();
  return TRUE;
}

void VideoSurface::createRenderContext() {
  if (render_) return;
  ++renderContextsMade_;
  GtkGLArea* area = GTK_GL_AREA(area_);
  gtk_gl_area_make_current(area);
  if (GError* error = gtk_gl_area_get_error(area)) {
    g_warning("video surface: no GL context: %s", error->message);
    return;
  }
  GdkDisplay* display = gtk_widget_get_display(area_);
  mpv_opengl_init_params gl{getProcAddress, display};
  std::vector<mpv_render_param> params{
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
      {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
  };
  // Only hardware-decoding interop uses the native display; plain rendering works without.
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display))
    params.push_back({MPV_RENDER_PARAM_X11_DISPLAY, gdk_x11_display_get_xdisplay(display)});
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display))
    params.push_back({MPV_RENDER_PARAM_WL_DISPLAY, gdk_wayland_display_get_wl_display(display)});
#endif
  params.push_back({MPV_RENDER_PARAM_INVALID, nullptr});

  int rc = mpv_render_context_create(&render_, mpv_, params.data());
  if (rc < 0) {
    g_warning("video surface: mpv_render_context_create failed: %s", mpv_error_string(rc));
    render_ = nullptr;
    return;
  }
  mpv_render_context_set_update_callback(render_, onMpvUpdate, this);
}

void VideoSurface::freeRenderContext() {
  if (render_ && context_) {
    // mpv deletes its GL objects here, so their context has to be the current one.
    gdk_gl_context_make_current(context_);
    // Waits for an update callback that is running right now; none starts afterwards.
    mpv_render_context_set_update_callback(render_, nullptr, nullptr);
    mpv_render_context_free(render_);
    gdk_gl_context_clear_current();
  }
  render_ = nullptr;
  g_clear_object(&context_);
  watchToplevel(nullptr);
}

void VideoSurface::onMpvUpdate(void* self) noexcept {
  // The surface outlives its render context, and the context is freed on the main loop, so
  // `self` is valid here; the queued render may run after release and is then dropped.
  try {
    engine::postIdle([weak = static_cast<VideoSurface*>(self)->weak_from_this()] {
      auto surface = weak.lock();
      if (surface && surface->area_ && surface->render_) gtk_gl_area_queue_render(GTK_GL_AREA(surface->area_));
    });
  } catch (...) {
    // Out of memory on a foreign thread: skipping one redraw is the only safe reaction.
  }
}

void VideoSurface::render() {
  if (!render_) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  mpv_render_context_update(render_);
  mpv_render_frame_info next{};
  mpv_render_param query{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &next};
  bool videoFrame = mpv_render_context_get_info(render_, query) >= 0 && (next.flags & MPV_RENDER_FRAME_INFO_PRESENT);

  // GtkGLArea renders into its own framebuffer, bound by the time "render" is emitted.
  GLint fbo = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  int scale = gtk_widget_get_scale_factor(area_);
  mpv_opengl_fbo target{static_cast<int>(fbo), gtk_widget_get_allocated_width(area_) * scale,
                        gtk_widget_get_allocated_height(area_) * scale, 0};
  int flipY = 1;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_OPENGL_FBO, &target},
      {MPV_RENDER_PARAM_FLIP_Y, &flipY},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context_render(render_, params);
  // GTK swaps once the handler returns; this is as close to the real swap as we can see.
  mpv_render_context_report_swap(render_);

  if (videoFrame && !firstFrameShown_) {
    firstFrameShown_ = true;
    if (onFirstFrame_) onFirstFrame_();
  }
}

}  // namespace narvo::plugins
