#pragma once
#include <string>

namespace narvo::playback {

// The buffer profiles as the player uses them (AdaptiveBufferManager in the program).
class BufferDoPlayer {
 public:
  virtual ~BufferDoPlayer() = default;
  virtual void selectForUrl(const std::string& url) = 0;
  virtual void beginSession(const std::string& url) = 0;
  virtual void reportStall() = 0;
  virtual void endSession() = 0;
};

}  // namespace narvo::playback
