/*
 * Adapts the desktop window service to the interface the player knows, so code that uses the
 * player's interface need not include the service's header.
 */
#pragma once
#include <string>

#include "app/core/async/task.hpp"
#include "app/playback/janela_do_player.hpp"

namespace narvo::shell {
class JanelaDesktop;
}

namespace narvo::playback {

// The window service through the player's interface.
class JanelaDoPlayerDesktop final : public JanelaDoPlayer {
 public:
  explicit JanelaDoPlayerDesktop(shell::JanelaDesktop& janela) : janela_(janela) {}
  bool telaCheia() const override;
  bool miniPlayer() const override;
  core::Task<void> definirTitulo(std::string titulo) override;
  core::Task<void> definirTelaCheia(bool telaCheia) override;
  core::Task<void> alternarTelaCheia() override;
  core::Task<void> abrirMiniPlayer() override;
  core::Task<void> sairDoMiniPlayer() override;

 private:
  // Held by reference and not owned: the window service must outlive this adapter.
  shell::JanelaDesktop& janela_;
};

}  // namespace narvo::playback
