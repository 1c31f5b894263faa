#include "app/ui_kit/ui/superficie_de_video.hpp"

#include <mpv/client.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "app/core/log/logger.hpp"
#include "engine/view.hpp"

namespace narvo::ui_kit {

namespace {
// The video output plug-in's channel (it registers the surfaces on the engine's view).
constexpr const char* kCanalDeVideo = "narvo/video_output";

}  // namespace

SuperficieDeVideo::SuperficieDeVideo(bool manterContextos)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), manterContextos_(manterContextos) {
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
  for (const MpvOption& o : opcoesDaSuperficieDeVideo(escala)) {
    // Options a libmpv build does not know (they were renamed across versions) are skipped.
    mpv_set_property_string(controlador_, o.name.c_str(), o.value.c_str());
  }
  core::detach(criarVista(controlador_, geracao_, vida_.token()), "SuperficieDeVideo");
}

core::Task<void> SuperficieDeVideo::criarVista(mpv_handle* controlador, std::uint64_t geracao,
                                               core::LifetimeToken vivo) {
  const auto endereco = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(controlador));
  const engine::EncodableValue argumentos = engine::EncodableMap{{"handle", endereco}, {"keepContexts", manterContextos_}};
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

std::optional<std::int64_t> SuperficieDeVideo::tirarVista() {
  if (!vista_) return std::nullopt;
  if (ligacaoDaVista_) g_signal_handler_disconnect(vista_, ligacaoDaVista_);
  ligacaoDaVista_ = 0;
  // Inside the destructor the GTK object may be gone already; its children went with it.
  if (gobj() && gtk_widget_get_parent(vista_) == GTK_WIDGET(gobj()))
    gtk_container_remove(GTK_CONTAINER(gobj()), vista_);
  vista_ = nullptr;
  return std::exchange(idDaVista_, -1);
}

void SuperficieDeVideo::soltarVista() {
  const std::optional<std::int64_t> id = tirarVista();
  if (!id) return;
  // Taking the area out unrealised it, which freed its render context while the core is still
  // alive (unless it keeps its contexts); the plug-in drops its record of the surface later.
  const engine::EncodableValue soltar = engine::EncodableMap{{"id", *id}};
  core::detach(core::invokePlatformMethod(kCanalDeVideo, "releaseSurface", soltar), "SuperficieDeVideo");
}

std::optional<std::int64_t> SuperficieDeVideo::entregarVista() {
  const std::optional<std::int64_t> id = tirarVista();
  controlador_ = nullptr;
  ++geracao_;
  falha_.reset();
  return id;
}

}  // namespace narvo::ui_kit
