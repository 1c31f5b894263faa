#include "app/frame/ui/view_switch.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include <algorithm>
#include <utility>

#include "app/frame/fluxo_de_inicio.hpp"
#include "app/ui_kit/transicao_da_imagem.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

namespace {
constexpr gint64 kTrocaUs = kDuracaoDaTrocaDoFluxoMs * 1000;
}  // namespace

ViewSwitch::ViewSwitch() {
  set_hexpand(true);
  set_vexpand(true);
  // A fade that cannot run (the view left the screen) ends at once.
  signal_unmap().connect([this] {
    tique_.stop();
    terminar();
  });
}

ViewSwitch::~ViewSwitch() { limpar(); }

void ViewSwitch::limpar() {
  tique_.stop();
  if (saindo_) remove(*saindo_);
  if (entrando_) remove(*entrando_);
  saindo_.reset();
  entrando_.reset();
}

void ViewSwitch::trocar(std::string chave, std::unique_ptr<Gtk::Widget> vista) {
  if (!vista) vista = std::make_unique<Gtk::Box>();
  const bool animar = entrando_ && get_mapped();
  chave_ = std::move(chave);
  tique_.stop();
  terminar();
  saindo_ = std::move(entrando_);
  entrando_ = std::move(vista);
  entrando_->set_hexpand(true);
  entrando_->set_vexpand(true);
  attach(*entrando_, 0, 0, 1, 1);
  entrando_->show();
  if (!animar || !saindo_) {
    terminar();
    return;
  }
  entrando_->set_opacity(0);
  tique_.start([this](gint64 us) {
    const double t = std::clamp(double(us) / double(kTrocaUs), 0.0, 1.0);
    if (entrando_) entrando_->set_opacity(ui_kit::curvaDeSaida.transformar(t));
    if (saindo_) saindo_->set_opacity(1.0 - t);
    if (t >= 1.0) terminar();
    return t < 1.0;
  });
}

void ViewSwitch::terminar() {
  if (saindo_) {
    remove(*saindo_);
    Glib::signal_idle().connect_once([vista = std::shared_ptr<Gtk::Widget>(std::move(saindo_))] {},
                                     ui_kit::kAfterEventPriority);
  }
  if (entrando_) entrando_->set_opacity(1.0);
}

}  // namespace narvo::frame
