#pragma once
#include <string>

#include "app/playback/buffer_do_player.hpp"

namespace narvo::playback {

class AdaptiveBufferManager;

// The buffer profiles through the player's interface; their waits are not the screen's.
class BufferDoGerenciador final : public BufferDoPlayer {
 public:
  explicit BufferDoGerenciador(AdaptiveBufferManager& gerenciador) : gerenciador_(gerenciador) {}
  void selectForUrl(const std::string& url) override;
  void beginSession(const std::string& url) override;
  void reportStall() override;
  void endSession() override;

 private:
  AdaptiveBufferManager& gerenciador_;
};

}  // namespace narvo::playback
