#include "app/frame/ui/tela_de_abertura.hpp"

#include <algorithm>

#include "app/ui_kit/rolagem_suave.hpp"
#include "engine/startup_trace.hpp"

namespace narvo::frame {

double opacidadeDaEntrada(std::chrono::microseconds decorrido) {
  const double t = std::clamp(double(decorrido.count()) /
                                  std::chrono::duration_cast<std::chrono::microseconds>(kDuracaoDaEntradaDaAbertura).count(),
                              0.0, 1.0);
  return std::clamp(ui_kit::curvaDaRolagem.transformar(t), 0.0, 1.0);
}

TelaDeAbertura::TelaDeAbertura()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), indicador_(Gtk::manage(new Gtk::Spinner())), moldura_(indicador_, false) {
  set_name("tela-de-abertura");
  indicador_->set_name("indicador-da-abertura");
  indicador_->start();
  pack_start(barra_, Gtk::PACK_SHRINK);
  pack_start(moldura_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
}

TelaDeAbertura::~TelaDeAbertura() = default;

// The fade is drawn as the window's backdrop laid over the splash with the missing opacity: the
// same picture as the widget's own opacity over that plain backdrop, without rendering the whole
// splash into an offscreen group and compositing it on every frame of the start-up.
bool TelaDeAbertura::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  Gtk::Box::on_draw(cr);
  if (opacidade_ >= 1.0) return false;
  GdkRGBA fundo{0, 0, 0, 1};
  if (auto* janela = get_toplevel(); janela && janela->get_is_toplevel()) {
    GdkRGBA* cor = nullptr;
    auto contexto = janela->get_style_context();
    gtk_style_context_get(contexto->gobj(), gtk_style_context_get_state(contexto->gobj()), "background-color", &cor, nullptr);
    if (cor) {
      fundo = *cor;
      gdk_rgba_free(cor);
    }
  }
  cr->set_source_rgba(fundo.red, fundo.green, fundo.blue, fundo.alpha * (1.0 - opacidade_));
  cr->paint();
  return false;
}

void TelaDeAbertura::on_unmap() {
  // Hidden in the middle of the fade: the next display shows it at once.
  if (tique_.running()) {
    tique_.stop();
    opacidade_ = 1.0;
  }
  Gtk::Box::on_unmap();
}

void TelaDeAbertura::on_map() {
  engine::markStartup("splash-mapped");
  Gtk::Box::on_map();
  // Only the first display fades in; hidden before its first frame, it fades again next time.
  if (tique_.running() || entradaComecou_) return;
  tique_.start([this](gint64 decorridoUs) {
    entradaComecou_ = true;
    const auto decorrido = std::chrono::microseconds(decorridoUs);
    opacidade_ = opacidadeDaEntrada(decorrido);
    queue_draw();
    return decorrido < kDuracaoDaEntradaDaAbertura;
  });
}

}  // namespace narvo::frame
