#include "app/sources/piece_pipeline.hpp"

#include <algorithm>
#include <memory>

#include "app/core/async/worker_pool.hpp"

namespace narvo::sources {

void PiecePipeline::run(std::size_t count, const Step& early, const Step& inOrder, const Step& late) {
  auto state = std::make_shared<PiecePipeline>(count, early, late);
  core::WorkerPool& pool = core::WorkerPool::cpu();
  // One core stays free for the main loop.
  const std::size_t helpers = count < 2 ? 0 : std::min(count - 1, pool.threadCount() - 1);
  for (std::size_t h = 0; h < helpers; ++h) {
    pool.submit([state, count] {
      for (std::size_t k = 0; k < count; ++k) state->take(k);
    });
  }
  for (std::size_t k = 0; k < count && !state->failed(); ++k) {
    state->take(k);
    // While a helper still runs piece k's early step, this thread runs the early step of a
    // later piece nobody started instead of waiting: with one helper (two cores) the early
    // steps would otherwise all fall on it.
    while (!state->isDone(k) && state->takeEarlyAfter(k)) {
    }
    state->waitFor(k);
    if (state->failed()) break;
    try {
      inOrder(k);
    } catch (...) {
      state->fail(std::current_exception());
      break;
    }
    if (helpers > 0) pool.submit([state, task = count + k] { state->take(task); });
  }
  state->finish();
}

PiecePipeline::PiecePipeline(std::size_t count, const Step& early, const Step& late)
    : count_(count), claimed_(2 * count), done_(2 * count, 0), early_(&early), late_(&late) {}

void PiecePipeline::take(std::size_t task) {
  if (claimed_[task].exchange(true)) return;
  std::exception_ptr failure;
  if (!failed()) {
    try {
      (task < count_ ? *early_ : *late_)(task % count_);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  std::lock_guard lock(mutex_);
  if (failure && !error_) error_ = failure;
  done_[task] = 1;
  ++finished_;
  changed_.notify_all();
}

bool PiecePipeline::isDone(std::size_t task) {
  std::lock_guard lock(mutex_);
  return done_[task] != 0;
}

bool PiecePipeline::takeEarlyAfter(std::size_t k) {
  // Two pieces ahead at most: each piece read ahead is held until its late step.
  for (std::size_t j = k + 1; j < std::min(count_, k + 3); ++j) {
    if (!claimed_[j].load()) {
      take(j);
      return true;
    }
  }
  return false;
}

void PiecePipeline::waitFor(std::size_t task) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return done_[task] != 0; });
}

bool PiecePipeline::failed() {
  std::lock_guard lock(mutex_);
  return error_ != nullptr;
}

void PiecePipeline::fail(std::exception_ptr e) {
  std::lock_guard lock(mutex_);
  if (!error_) error_ = std::move(e);
}

void PiecePipeline::finish() {
  for (std::size_t task = 0; task < 2 * count_; ++task) {
    if (task >= count_ && !failed() && !claimed_[task].load()) {
      take(task);
      continue;
    }
    if (!claimed_[task].exchange(true)) {
      std::lock_guard lock(mutex_);
      done_[task] = 1;
      ++finished_;
    }
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return finished_ == 2 * count_; });
  if (error_) std::rethrow_exception(error_);
}

}  // namespace narvo::sources
