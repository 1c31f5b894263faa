/*
 * Holds the process's single backend and passes its events to the current listener. The pointer is
 * a function-local static, built on first use; instance and setInstance assert the main thread
 * because no lock guards it.
 */
#include "app/playback/player_platform.hpp"

#include <utility>

#include "app/core/async/main_thread.hpp"

namespace narvo::playback {

namespace {
std::shared_ptr<PlayerPlatform>& installed() {
  static std::shared_ptr<PlayerPlatform> backend;
  return backend;
}
}  // namespace

std::shared_ptr<PlayerPlatform> PlayerPlatform::instance() {
  core::assertMainThread();
  return installed();
}

void PlayerPlatform::setInstance(std::shared_ptr<PlayerPlatform> backend) {
  core::assertMainThread();
  installed() = std::move(backend);
}

void PlayerPlatform::emitEvent(std::string method, engine::EncodableValue argument) {
  // A copy: the receiver may clear or replace eventHandler while it runs.
  PlayerEventHandler handler = eventHandler;
  if (handler) handler(PlayerEvent{std::move(method), std::move(argument)});
}

}  // namespace narvo::playback
