/*
 * Hands decoded parts from the decoding thread to a coroutine on the main loop. push and finish
 * change the shared state under the mutex, then post a wake-up that keeps the feed alive; take
 * empties that state and, if it found nothing and the end has not come, suspends until wake
 * completes its waiter.
 */
#include "app/catalogue/list_feed.hpp"

#include "app/core/async/main_thread.hpp"

namespace narvo::catalogue::detail {

void ListFeed::push(const std::shared_ptr<ListFeed>& feed, RowsPtr part) {
  {
    std::lock_guard lock(feed->mutex_);
    feed->arrived_.push_back(std::move(part));
  }
  core::postToMainLoop([feed] { feed->wake(); });
}

void ListFeed::finish(const std::shared_ptr<ListFeed>& feed, std::exception_ptr error) {
  {
    std::lock_guard lock(feed->mutex_);
    feed->ended_ = true;
    feed->error_ = std::move(error);
  }
  core::postToMainLoop([feed] { feed->wake(); });
}

void ListFeed::wake() {
  // Wake-ups can outnumber waits: two pushes before one take post two, and one that finds no
  // waiter does nothing.
  if (!waiting_) return;
  // Moved out and cleared before completing, so take can set a new waiter even if complete()
  // resumes it at once.
  core::Completer<void> done = std::move(*waiting_);
  waiting_.reset();
  done.complete();
}

core::Task<bool> ListFeed::take(ListParts& list, std::exception_ptr& error) {
  for (;;) {
    std::vector<RowsPtr> arrived;
    bool ended = false;
    {
      std::lock_guard lock(mutex_);
      arrived.swap(arrived_);
      ended = ended_;
      error = error_;
    }
    for (auto& part : arrived)
      if (!part->empty()) list.append(std::move(part));
    // Empty parts skipped above still count as arrived, so take can return false with nothing
    // appended.
    if (ended || !arrived.empty()) co_return ended;
    // A push or the end posts a wake-up after this: it runs on this loop, after the wait is set.
    waiting_.emplace();
    core::Task<void> woken = waiting_->task();
    co_await std::move(woken);
  }
}

}  // namespace narvo::catalogue::detail
