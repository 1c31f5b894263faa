#pragma once
#include <string>

#include "app/core/async/task.hpp"

namespace narvo::playback {

// The window as the player uses it (JanelaDesktop in the program).
class JanelaDoPlayer {
 public:
  virtual ~JanelaDoPlayer() = default;
  virtual bool telaCheia() const = 0;
  virtual bool miniPlayer() const = 0;
  virtual core::Task<void> definirTitulo(std::string titulo) = 0;
  virtual core::Task<void> definirTelaCheia(bool telaCheia) = 0;
  virtual core::Task<void> alternarTelaCheia() = 0;
  virtual core::Task<void> abrirMiniPlayer() = 0;
  virtual core::Task<void> sairDoMiniPlayer() = 0;
};

}  // namespace narvo::playback
