#pragma once
// The buffer manager's chosen server, profiles and pending save as the tests read them: test
// support, outside the product class.
#include <map>
#include <optional>
#include <string>

#include "app/playback/adaptive_buffer_manager.hpp"

namespace narvo::playback::test {

struct AdaptiveBufferManagerTestAccess {
  static const std::optional<std::string>& currentServer(const AdaptiveBufferManager& m) { return m.currentServer_; }
  static BufferProfile currentProfile(const AdaptiveBufferManager& m) { return m.currentProfile_; }
  static const std::map<std::string, ServerBufferState>& profiles(const AdaptiveBufferManager& m) {
    return m.profiles_;
  }
  static bool savePending(const AdaptiveBufferManager& m) { return m.saveTimer_.isActive(); }
};

}  // namespace narvo::playback::test
