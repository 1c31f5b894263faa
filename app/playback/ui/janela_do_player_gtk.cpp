/*
 * Applies the title, full screen and the mini player straight to a Gtk::Window. The two modes are
 * remembered as last requested here, not read back from the window manager. Each operation does
 * its work during the call and returns a task that is already complete.
 */
#include "app/playback/ui/janela_do_player_gtk.hpp"

#include "app/shell/janela_desktop.hpp"

namespace narvo::playback {

// Keeps only a reference, so the window must outlive this object.
JanelaDoPlayerGtk::JanelaDoPlayerGtk(Gtk::Window& janela) : janela_(janela) {}
JanelaDoPlayerGtk::~JanelaDoPlayerGtk() = default;

core::Task<void> JanelaDoPlayerGtk::definirTitulo(std::string titulo) {
  janela_.set_title(titulo);
  return core::Task<void>::fromValue();
}

core::Task<void> JanelaDoPlayerGtk::definirTelaCheia(bool telaCheia) {
  if (telaCheia != telaCheia_) {
    telaCheia_ = telaCheia;
    if (telaCheia) {
      janela_.fullscreen();
    } else {
      janela_.unfullscreen();
    }
  }
  return core::Task<void>::fromValue();
}

core::Task<void> JanelaDoPlayerGtk::abrirMiniPlayer() {
  // As the window service: never over full screen.
  if (mini_ || telaCheia_) return core::Task<void>::fromValue();
  mini_ = true;
  // Read before the resize below; sairDoMiniPlayer goes back to this size.
  janela_.get_size(larguraAntes_, alturaAntes_);
  janela_.set_keep_above(true);
  janela_.resize(int(shell::kLarguraMiniPlayer), int(shell::kAlturaMiniPlayer));
  return core::Task<void>::fromValue();
}

core::Task<void> JanelaDoPlayerGtk::sairDoMiniPlayer() {
  if (!mini_) return core::Task<void>::fromValue();
  mini_ = false;
  janela_.set_keep_above(false);
  if (larguraAntes_ > 0) janela_.resize(larguraAntes_, alturaAntes_);
  return core::Task<void>::fromValue();
}

}  // namespace narvo::playback
