#include "app/core/async/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <deque>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "app/core/async/source_location.hpp"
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

// Work the queue runs without giving the loop back; about half a 60 Hz frame.
constexpr auto kSliceBudget = std::chrono::milliseconds(8);
// Just below GDK's redraw priority (G_PRIORITY_HIGH_IDLE + 20): a yielded queue resumes right
// after layout and redraw, before default idles.
constexpr int kResumePriority = G_PRIORITY_HIGH_IDLE + 21;
// Safety nets for a busy source above kResumePriority that never lets it run: the queue's yield
// ends after kLongestYield, and a yieldToLoop() caller resumes after kLongestWait at most.
constexpr auto kLongestYield = std::chrono::milliseconds(8);
constexpr auto kLongestWait = std::chrono::milliseconds(200);

// One GSource on the default context drains this queue. Items posted while a batch runs wait
// for the next iteration, so a long chain of continuations never recurses. Once the queue has
// been busy for a whole slice (across iterations: a chain posts its next link each time), it
// stops being ready until a lower-priority source has run, so layout and redraw get their turn.
class MainQueue {
 public:
  MainQueue() {
    static GSourceFuncs funcs = {&MainQueue::prepare, &MainQueue::check, &MainQueue::dispatch, nullptr,
                                 nullptr, nullptr};
    static GSourceFuncs resumeFuncs = {&MainQueue::prepareResume, &MainQueue::checkResume,
                                       &MainQueue::dispatchResume, nullptr, nullptr, nullptr};
    source_ = makeSource(&funcs, G_PRIORITY_DEFAULT, "narvo-main-queue");
    resumeSource_ = makeSource(&resumeFuncs, kResumePriority, "narvo-main-queue-resume");
  }

  void push(Posted item) {
    bool wasEmpty;
    {
      std::lock_guard lock(mutex_);
      wasEmpty = items_.empty();
      items_.push_back(std::move(item));
    }
    // The owner is inside an iteration and will look at the queue again; anyone else may be
    // posting while the loop sleeps in poll(). Other threads never ask GLib who owns the loop:
    // that takes the loop's lock, and a thread's first GLib call allocates its GThread under it
    // (a worker whose heap was busy held the main loop up for 35 ms that way).
    if (wasEmpty && !(isMainThread() && g_main_context_is_owner(nullptr))) g_main_context_wakeup(nullptr);
  }

  // Main thread: resumes handle once the lower-priority sources had a turn.
  void pushYielded(std::coroutine_handle<> handle) {
    std::lock_guard lock(mutex_);
    if (yielded_.empty()) yieldedSince_ = std::chrono::steady_clock::now();
    yielded_.push_back(handle);
  }

  // Runs the items queued so far, stopping early when the slice is spent unless `whole`;
  // returns false when there were none.
  bool runBatch(bool whole) {
    std::deque<Posted> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(items_);
    }
    if (batch.empty()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!sliceStart_) sliceStart_ = now;
    while (!batch.empty()) {
      Posted item = std::move(batch.front());
      batch.pop_front();
      run(item);
      if (!whole && std::chrono::steady_clock::now() - *sliceStart_ >= kSliceBudget) break;
    }
    std::lock_guard lock(mutex_);
    if (!batch.empty()) {
      // The rest goes back in front of what was posted meanwhile, in order.
      for (auto& item : items_) batch.push_back(std::move(item));
      items_.swap(batch);
      startYield();
    } else if (items_.empty()) {
      sliceStart_.reset();  // idle again: the next item starts a fresh slice
    } else if (std::chrono::steady_clock::now() - *sliceStart_ >= kSliceBudget && !whole) {
      startYield();
    }
    return true;
  }

  // Ends a yield and resumes the coroutines that asked to wait for it; false when neither.
  bool runYielded() {
    std::vector<std::coroutine_handle<>> handles;
    bool wasYielding;
    {
      std::lock_guard lock(mutex_);
      handles.swap(yielded_);
      wasYielding = std::exchange(yielding_, false);
    }
    for (auto handle : handles) handle.resume();
    return wasYielding || !handles.empty();
  }

 private:
  static GSource* makeSource(GSourceFuncs* funcs, int priority, const char* name) {
    GSource* source = g_source_new(funcs, sizeof(GSource));
    g_source_set_priority(source, priority);
    // Nested loops (modal dialogs) still need continuations to run.
    g_source_set_can_recurse(source, TRUE);
    g_source_set_name(source, name);
    g_source_attach(source, nullptr);
    return source;
  }

  // Under the lock.
  void startYield() {
    yielding_ = true;
    yieldStart_ = std::chrono::steady_clock::now();
    sliceStart_.reset();
  }

  // Under the lock: whether the wait that began at `since` is over; sets `timeout` otherwise.
  static bool waitOver(std::chrono::steady_clock::time_point since, std::chrono::milliseconds longest,
                       gint* timeout) {
    const auto left = longest - (std::chrono::steady_clock::now() - since);
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    if (timeout) {
      const auto ms = static_cast<gint>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
      *timeout = *timeout < 0 ? ms : std::min(*timeout, ms);
    }
    return false;
  }

  // Under the lock: false while yielding, with `timeout` set to when the yield runs out.
  bool readyLocked(gint* timeout) {
    if (!yielded_.empty() && waitOver(yieldedSince_, kLongestWait, timeout)) return true;
    if (yielding_) {
      if (!waitOver(yieldStart_, kLongestYield, timeout)) return false;
      yielding_ = false;
    }
    return !items_.empty();
  }

  bool yieldedOverdue() {
    std::lock_guard lock(mutex_);
    return !yielded_.empty() && waitOver(yieldedSince_, kLongestWait, nullptr);
  }

  static void run(Posted& item) {
    if (item.resume) {
      item.resume.resume();
      return;
    }
    try {
      item.fn();
    } catch (...) {
      reportUncaughtError(std::current_exception(), "posted callback");
    }
    item.fn = {};  // captures die on the main thread, right after their call
  }

  bool ready(gint* timeout) {
    std::lock_guard lock(mutex_);
    return readyLocked(timeout);
  }
  bool resumeReady() {
    std::lock_guard lock(mutex_);
    return yielding_ || !yielded_.empty();
  }

  static gboolean prepare(GSource*, gint* timeout) {
    *timeout = -1;
    return instance().ready(timeout);
  }
  static gboolean check(GSource*) { return instance().ready(nullptr); }
  static gboolean dispatch(GSource*, GSourceFunc, gpointer) {
    // Yielded coroutines that a busy source kept waiting too long go now.
    if (instance().yieldedOverdue()) instance().runYielded();
    instance().runBatch(/*whole=*/false);
    return G_SOURCE_CONTINUE;
  }
  static gboolean prepareResume(GSource*, gint* timeout) {
    *timeout = -1;
    return instance().resumeReady();
  }
  static gboolean checkResume(GSource*) { return instance().resumeReady(); }
  static gboolean dispatchResume(GSource*, GSourceFunc, gpointer) {
    instance().runYielded();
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
  std::deque<Posted> items_;
  std::vector<std::coroutine_handle<>> yielded_;
  bool yielding_ = false;
  std::chrono::steady_clock::time_point yieldStart_;
  std::chrono::steady_clock::time_point yieldedSince_;
  // When the queue's current busy stretch began; main thread only.
  std::optional<std::chrono::steady_clock::time_point> sliceStart_;
  GSource* source_ = nullptr;
  GSource* resumeSource_ = nullptr;
};

}  // namespace

void markMainThread() { mainThreadId().store(std::this_thread::get_id()); }

bool isMainThread() { return mainThreadId().load() == std::this_thread::get_id(); }

bool mainThreadChecksEnabled() { return NARVO_CHECKS; }

void assertMainThread(SourceLocation where) {
#if NARVO_CHECKS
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
  bool ran = true;
  while (ran) {
    ran = MainQueue::instance().runBatch(/*whole=*/true);
    ran = MainQueue::instance().runYielded() || ran;
  }
}

void postAfterLowerPriorities(std::coroutine_handle<> handle) {
  assertMainThread();
  MainQueue::instance().pushYielded(handle);
}

}  // namespace detail
}  // namespace narvo::core
