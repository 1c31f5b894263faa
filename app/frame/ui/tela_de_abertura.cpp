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
  set_opacity(0.0);
  show_all_children();
}

TelaDeAbertura::~TelaDeAbertura() = default;

void TelaDeAbertura::on_unmap() {
  // Hidden in the middle of the fade: the next display shows it at once.
  if (tique_.running()) {
    tique_.stop();
    set_opacity(1.0);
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
    set_opacity(opacidadeDaEntrada(decorrido));
    return decorrido < kDuracaoDaEntradaDaAbertura;
  });
}

}  // namespace narvo::frame
