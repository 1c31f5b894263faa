/*
 * Shows the splash, the sign-in screen or the account view, and crossfades when the session state
 * asks for another one. The constructor and each AuthProvider notification run reler, which builds
 * the new view and moves the current one from entrando_ to saindo_. Both sit in the same grid cell
 * during the fade, and the gate owns them through these two pointers. Every change ends in
 * terminarTroca, whether the fade finishes, is interrupted or is skipped.
 */
#include "app/account/ui/portao_de_conta.hpp"

#include <glibmm/main.h>

#include <algorithm>

#include "app/account/ui/tela_de_entrada.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/transicao_da_imagem.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::account {

VistaDoPortao vistaDoPortao(bool temUsuario, bool inicializado) {
  // Initialization is tested first: a user known before it completes still gets the splash.
  if (!inicializado) return VistaDoPortao::abertura;
  return temUsuario ? VistaDoPortao::conta : VistaDoPortao::entrada;
}

const char* chaveDaVista(VistaDoPortao vista) {
  switch (vista) {
    case VistaDoPortao::abertura:
      return "abertura";
    case VistaDoPortao::entrada:
      return "entrada";
    case VistaDoPortao::conta:
      return "conta";
  }
  return "";
}

PortaoDeConta::PortaoDeConta(std::shared_ptr<shell::AcoesDesktop> acoes, ConstrutoresDoPortao construtores)
    : acoes_(std::move(acoes)), construtores_(std::move(construtores)) {
  set_name("portao_de_conta");
  set_hexpand(true);
  set_vexpand(true);
  // Only the sign-in screen has a default builder; a missing one for the other views yields an
  // empty box in reler.
  if (!construtores_.entrada) construtores_.entrada = [] { return std::make_unique<TelaDeEntrada>(); };
  auth_ = ui_kit::scopeOf(this).findOrNull<AuthProvider>();
  if (auth_) ligacao_ = ui_kit::NotifierConnection(*auth_, auth_->addListener([this] { reler(); }));
  // A fade that cannot run (the gate left the screen) ends at once.
  signal_unmap().connect([this] {
    tique_.stop();
    terminarTroca();
  });
  reler();
}

PortaoDeConta::~PortaoDeConta() {
  // The ticker and the listener both call into this object, so they stop before the views are
  // freed.
  tique_.stop();
  ligacao_.disconnect();
  saindo_.reset();
  entrando_.reset();
}

void PortaoDeConta::reler() {
  // Without a session service nothing is decided: the splash stays.
  const VistaDoPortao nova = auth_ ? vistaDoPortao(auth_->user().has_value(), auth_->isInitialized()) : VistaDoPortao::abertura;
  // A notification that leads to the same view keeps the existing widget and whatever state it
  // holds.
  if (vista_ == nova) return;
  const bool animar = vista_.has_value() && get_mapped();
  vista_ = nova;

  std::unique_ptr<Gtk::Widget> vista;
  switch (nova) {
    case VistaDoPortao::abertura:
      if (construtores_.abertura) vista = construtores_.abertura();
      break;
    case VistaDoPortao::entrada:
      vista = construtores_.entrada();
      break;
    case VistaDoPortao::conta:
      if (construtores_.conta) vista = construtores_.conta(acoes_);
      break;
  }
  if (!vista) vista = std::make_unique<Gtk::Box>();
  ++construcoes_;
  vista->set_hexpand(true);
  vista->set_vexpand(true);

  // A fade still running loses its outgoing view now.
  tique_.stop();
  terminarTroca();
  // The previous fade must be closed before this move. If A is fading to B when C arrives, A is
  // removed, B returns to full opacity and becomes the outgoing view, and C enters.
  saindo_ = std::move(entrando_);
  entrando_ = std::move(vista);
  attach(*entrando_, 0, 0, 1, 1);
  entrando_->show();
  if (!animar || !saindo_) {
    terminarTroca();
    return;
  }
  // Set before the first tick so the new view does not flash at full opacity.
  entrando_->set_opacity(0);
  tique_.start([this](gint64 decorridoUs) {
    passo(decorridoUs);
    return decorridoUs < kDuracaoDaTrocaUs;
  });
}

void PortaoDeConta::passo(gint64 decorridoUs) {
  // A late frame is clamped to 1, which also ends the change.
  const double t = std::clamp(double(decorridoUs) / double(kDuracaoDaTrocaUs), 0.0, 1.0);
  // In along the ease-out curve, out linearly.
  if (entrando_) entrando_->set_opacity(ui_kit::curvaDeSaida.transformar(t));
  if (saindo_) saindo_->set_opacity(1.0 - t);
  if (t >= 1.0) terminarTroca();
}

void PortaoDeConta::terminarTroca() {
  // With no outgoing view this only restores full opacity, so repeated calls do no harm.
  if (saindo_) {
    remove(*saindo_);
    // Freed on the next turn: the change may come from inside one of the view's own handlers.
    Glib::signal_idle().connect_once([vista = std::shared_ptr<Gtk::Widget>(std::move(saindo_))] {},
                                     ui_kit::kAfterEventPriority);
  }
  if (entrando_) entrando_->set_opacity(1.0);
}

}  // namespace narvo::account
