#pragma once
// The player's window interface over a plain Gtk::Window, for a window that has no
// window-management plug-in behind it (the player demo and its checks under a window manager).
#include <gtkmm/window.h>

#include "app/playback/janela_do_player.hpp"

namespace narvo::playback {

class JanelaDoPlayerGtk final : public JanelaDoPlayer {
 public:
  explicit JanelaDoPlayerGtk(Gtk::Window& janela);
  ~JanelaDoPlayerGtk() override;
  bool telaCheia() const override { return telaCheia_; }
  bool miniPlayer() const override { return mini_; }
  core::Task<void> definirTitulo(std::string titulo) override;
  core::Task<void> definirTelaCheia(bool telaCheia) override;
  core::Task<void> alternarTelaCheia() override { return definirTelaCheia(!telaCheia_); }
  core::Task<void> abrirMiniPlayer() override;
  core::Task<void> sairDoMiniPlayer() override;

 private:
  Gtk::Window& janela_;
  bool telaCheia_ = false, mini_ = false;
  int larguraAntes_ = 0, alturaAntes_ = 0;
};

}  // namespace narvo::playback
