/*
 * Passes the player's progress calls to a shared ContentProgressProvider, one call for one call,
 * and hands back the provider's tasks without waiting on them here.
 */
#pragma once
#include <memory>
#include <utility>

#include "app/core/async/task.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/playback/progresso_do_player.hpp"

namespace narvo::playback {

// ContentProgressProvider through the interface.
class ProgressoDoProvedor final : public ProgressoDoPlayer {
 public:
  explicit ProgressoDoProvedor(std::shared_ptr<library::ContentProgressProvider> provedor)
      : provedor_(std::move(provedor)) {}
  core::Task<void> updateProgress(library::ProgressUpdate update) override {
    return provedor_->updateProgress(std::move(update));
  }
  core::Task<void> flushAllPending() override { return provedor_->flushAllPending(); }
  core::Task<void> refreshContinueWatching() override { return provedor_->refreshContinueWatching(); }

 private:
  // Shared ownership keeps the provider alive as long as this adapter. Each call dereferences it,
  // so it must not be null.
  std::shared_ptr<library::ContentProgressProvider> provedor_;
};

}  // namespace narvo::playback
