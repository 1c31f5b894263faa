#include "app/core/async/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "app/core/async/uncaught_error.hpp"

namespace narvo::core {
namespace {

std::atomic<std::thread::id>& mainThreadId() {
  static std::atomic<std::thread::id> id{std::this_thread::get_id()};
  return id;
}
// Static initialisation runs on the loading thread: that is the fallback main thread.
[[maybe_unused]] const bool kFallbackRecorded = (mainThreadId(), true);

struct Posted {
  std::coroutine_handle<> resume;
  UniqueFunction<void()> fn;
};

// One GSource on the default context drains this queue. Items posted while a batch runs wait
// for the next iteration, so a long chain of continuations never starves the loop or recurses.
class MainQueue {
 public:
  MainQueue() {
    static GSourceFuncs funcs = {&MainQueue::prepare, &MainQueue::check, &MainQueue::dispatch, nullptr,
                                 nullptr, nullptr};
    source_ = g_source_new(&funcs, sizeof(GSource));
    g_source_set_priority(source_, G_PRIORITY_DEFAULT);
    // Nested loops (modal dialogs) still need continuations to run.
    g_source_set_can_recurse(source_, TRUE);
    g_source_set_name(source_, "narvo-main-queue");
    g_source_attach(source_, nullptr);
  }

  void push(Posted item) {
    bool wasEmpty;
    {
      std::lock_guard lock(mutex_);
      wasEmpty = items_.empty();
      items_.push_back(std::move(item));
    }
    // The owner is inside an iteration and will look at the queue again; anyone else may be
    // posting while the loop sleeps in poll().
    if (wasEmpty && !g_main_context_is_owner(nullptr)) g_main_context_wakeup(nullptr);
  }

  bool empty() {
    std::lock_guard lock(mutex_);
    return items_.empty();
  }

  // Runs the items queued so far; returns false when there were none.
  bool runBatch() {
    std::vector<Posted> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(items_);
    }
    for (Posted& item : batch) {
      if (item.resume) {
        item.resume.resume();
        continue;
      }
      try {
        item.fn();
      } catch (...) {
        reportUncaughtError(std::current_exception(), "posted callback");
      }
      item.fn = {};  // captures die on the main thread, right after their call
    }
    return !batch.empty();
  }

 private:
  static gboolean prepare(GSource*, gint* timeout) {
    *timeout = -1;
    return !instance().empty();
  }
  static gboolean check(GSource*) { return !instance().empty(); }
  static gboolean dispatch(GSource*, GSourceFunc, gpointer) {
    instance().runBatch();
    return G_SOURCE_CONTINUE;
  }

 public:
  // Never destroyed: worker threads and at-exit code may still post.
  static MainQueue& instance() {
    static MainQueue* q = new MainQueue();
    return *q;
  }

 private:
  std::mutex mutex_;
  std::vector<Posted> items_;
  GSource* source_ = nullptr;
};

}  // namespace

void markMainThread() { mainThreadId().store(std::this_thread::get_id()); }

bool isMainThread() { return mainThreadId().load() == std::this_thread::get_id(); }

bool mainThreadChecksEnabled() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

void assertMainThread(SourceLocation where) {
#ifndef NDEBUG
  if (isMainThread()) return;
  std::fprintf(stderr, "narvo: %s:%u (%s) must run on the main thread\n", where.file_name(),
               static_cast<unsigned>(where.line()), where.function_name());
  std::abort();
#else
  (void)where;
#endif
}

void postToMainLoop(UniqueFunction<void()> fn) {
  if (!fn) return;
  MainQueue::instance().push(Posted{{}, std::move(fn)});
}

namespace detail {

void postResume(std::coroutine_handle<> handle) { MainQueue::instance().push(Posted{handle, {}}); }

void drainPostedWork() {
  assertMainThread();
  while (MainQueue::instance().runBatch()) {
  }
}

}  // namespace detail
}  // namespace narvo::core
