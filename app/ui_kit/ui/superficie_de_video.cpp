#include "app/ui_kit/ui/superficie_de_video.hpp"

#include <mpv/client.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "app/core/log/logger.hpp"
#include "engine/view.hpp"

namespace narvo::ui_kit {

namespace {
// The video output plug-in's channel (it registers the surfaces on the engine's view).
constexpr const char* kCanalDeVideo = "narvo/video_output";

std::string numero(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}
}  // namespace

std::vector<OpcaoDoMpv> opcoesDaSuperficieDeVideo(double escala) {
  return {
      // Fit inside the area without cropping, centred; the rest is black.
      {"keepaspect", "yes"},
      {"panscan", "0"},
      {"video-unscaled", "no"},
      {"video-zoom", "0"},
      {"video-align-x", "0"},
      {"video-align-y", "0"},
      {"background", "#000000"},
      // Low filter quality.
      {"scale", "bilinear"},
      {"dscale", "bilinear"},
      {"cscale", "bilinear"},
      // Subtitles: visible, 32 px white normal-weight text on black at 67 %, centred, 16 px
      // from the sides and 24 px from the bottom. Sizes are output pixels, not scaled by the
      // window or the video.
      {"sub-visibility", "yes"},
      {"sub-scale-by-window", "no"},
      {"sub-scale-with-window", "no"},
      {"sub-font-size", numero(32 * escala)},
      {"sub-color", "#FFFFFFFF"},
      {"sub-bold", "no"},
      {"sub-back-color", "#AB000000"},
      {"sub-border-size", "0"},
      {"sub-shadow-offset", "0"},
      {"sub-align-x", "center"},
      {"sub-align-y", "bottom"},
      {"sub-justify", "center"},
      {"sub-margin-x", std::to_string(std::lround(16 * escala))},
      {"sub-margin-y", std::to_string(std::lround(24 * escala))},
  };
}

SuperficieDeVideo::SuperficieDeVideo() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("superficie-de-video");
  set_app_paintable(true);
  set_hexpand(true);
  set_vexpand(true);
}

SuperficieDeVideo::~SuperficieDeVideo() {
  vida_.revoke();
  soltarVista();
}

bool SuperficieDeVideo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  return Gtk::Box::on_draw(cr);
}

void SuperficieDeVideo::definirControlador(mpv_handle* controlador) {
  if (controlador == controlador_) return;
  soltarVista();
  controlador_ = controlador;
  ++geracao_;
  falha_.reset();
  if (!controlador_) return;
  const double escala = core::scaled(1.0) * std::max(1, get_scale_factor());
  for (const OpcaoDoMpv& o : opcoesDaSuperficieDeVideo(escala)) {
    // Options a libmpv build does not know (they were renamed across versions) are skipped.
    mpv_set_property_string(controlador_, o.nome.c_str(), o.valor.c_str());
  }
  core::detach(criarVista(controlador_, geracao_, vida_.token()), "SuperficieDeVideo");
}

core::Task<void> SuperficieDeVideo::criarVista(mpv_handle* controlador, std::uint64_t geracao,
                                               core::LifetimeToken vivo) {
  const auto endereco = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(controlador));
  const engine::EncodableValue argumentos = engine::EncodableMap{{"handle", endereco}};
  std::int64_t id = -1;
  std::optional<std::string> falha;
  try {
    engine::EncodableValue resposta = co_await core::invokePlatformMethod(kCanalDeVideo, "createSurface", argumentos);
    id = resposta.intOr("id", -1);
    if (id < 0) falha = "the video output answered without a surface id";
  } catch (const std::exception& e) {
    falha = e.what();
  }
  const bool atual = vivo && geracao == geracao_;
  auto* view = engine::implicitView();
  GtkWidget* vista = (id >= 0 && view) ? view->platformWidget(id) : nullptr;
  if (!falha && !vista) falha = "no video view for surface " + std::to_string(id);
  if (!atual || !vista) {
    // Superseded (or unusable): never realised, so it never touched the core.
    if (id >= 0) {
      const engine::EncodableValue soltar = engine::EncodableMap{{"id", id}};
      core::detach(core::invokePlatformMethod(kCanalDeVideo, "releaseSurface", soltar), "SuperficieDeVideo");
    }
    if (atual && falha) {
      falha_ = falha;
      core::Logger::warning("video surface unavailable: " + *falha, "SuperficieDeVideo");
    }
    co_return;
  }
  vista_ = vista;
  idDaVista_ = id;
  gtk_widget_set_hexpand(vista_, TRUE);
  gtk_widget_set_vexpand(vista_, TRUE);
  gtk_widget_set_size_request(vista_, -1, -1);
  // After the plug-in's own handler, which creates the render context on realize.
  ligacaoDaVista_ = g_signal_connect_after(vista_, "realize", G_CALLBACK(&SuperficieDeVideo::aoRealizarVista), this);
  gtk_box_pack_start(GTK_BOX(gobj()), vista_, TRUE, TRUE, 0);
  gtk_widget_show(vista_);
  if (gtk_widget_get_realized(vista_) && aoFicarPronta_) aoFicarPronta_();
}

void SuperficieDeVideo::aoRealizarVista(GtkWidget*, gpointer self) {
  auto* s = static_cast<SuperficieDeVideo*>(self);
  if (s->aoFicarPronta_) s->aoFicarPronta_();
}

void SuperficieDeVideo::soltarVista() {
  if (!vista_) return;
  if (ligacaoDaVista_) g_signal_handler_disconnect(vista_, ligacaoDaVista_);
  ligacaoDaVista_ = 0;
  // Taking the area out unrealises it, which frees its render context now, while the core is
  // still alive; the plug-in drops its record of the surface later.
  // Inside the destructor the GTK object may be gone already; its children went with it.
  if (gobj() && gtk_widget_get_parent(vista_) == GTK_WIDGET(gobj()))
    gtk_container_remove(GTK_CONTAINER(gobj()), vista_);
  vista_ = nullptr;
  const engine::EncodableValue soltar = engine::EncodableMap{{"id", idDaVista_}};
  idDaVista_ = -1;
  core::detach(core::invokePlatformMethod(kCanalDeVideo, "releaseSurface", soltar), "SuperficieDeVideo");
}

}  // namespace narvo::ui_kit
