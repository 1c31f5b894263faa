#pragma once
// The surface the live channel player shows its video on: black until a video controller (an
// initialised mpv core rendering through the render API, vo=libmpv) is set, then the video
// output plug-in's surface for that core, filling the area. mpv fits the picture inside it
// without cropping, centred, on black bars. Main thread.
#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/task.hpp"
#include "app/ui_kit/opcoes_do_video.hpp"

struct mpv_handle;

namespace narvo::ui_kit {


namespace test {
struct SuperficieDeVideoTestAccess;
}

class SuperficieDeVideo : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::SuperficieDeVideoTestAccess;

 public:
  // manterContextos: the surface is made to keep its render context when taken out, for an
  // owner that ends it with entregarVista.
  explicit SuperficieDeVideo(bool manterContextos = false);
  ~SuperficieDeVideo() override;

  // Borrows `controlador` (null: none, the area turns black again). The owner keeps the core
  // alive while it is set: after definirControlador(another or null) returns, or the surface is
  // destroyed, nothing here touches the old core any more, so it may be destroyed right away.
  void definirControlador(mpv_handle* controlador);
  mpv_handle* controlador() const { return controlador_; }

  // Lets go of the controller like definirControlador(nullptr), but the plug-in's surface is
  // handed to the caller instead of released: its id, or none when no surface was shown. Made
  // with manterContextos, the surface keeps its render context, so the owner can first close
  // the core's video output off the main loop, then release the surface with "releaseSurface"
  // (no wait on the core) and only then destroy the core.
  std::optional<std::int64_t> entregarVista();

  // Runs each time a controller's view is on screen with its render context. With vo=libmpv
  // the core can only open its video output once that exists, so the player loads its stream
  // from here.
  void aoFicarPronta(std::function<void()> f) { aoFicarPronta_ = std::move(f); }
  bool pronta() const { return vista_ && gtk_widget_get_realized(vista_); }

  // The last failure to obtain a surface, for logs and tests.
  const std::optional<std::string>& falha() const { return falha_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  core::Task<void> criarVista(mpv_handle* controlador, std::uint64_t geracao, core::LifetimeToken vivo);
  void soltarVista();
  std::optional<std::int64_t> tirarVista();
  static void aoRealizarVista(GtkWidget* vista, gpointer self);

  bool manterContextos_ = false;
  mpv_handle* controlador_ = nullptr;
  std::uint64_t geracao_ = 0;
  GtkWidget* vista_ = nullptr;
  std::int64_t idDaVista_ = -1;
  std::optional<std::string> falha_;
  std::function<void()> aoFicarPronta_;
  gulong ligacaoDaVista_ = 0;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::ui_kit
