#pragma once
// The UI thread and the queue that brings work back to it.
//
// Everything in the application runs on one thread, the one that iterates the GLib main loop
// (default context). Work is brought back to it from anywhere with postToMainLoop; posted
// work runs in FIFO order at a later loop iteration, never inside the call that posts it.
#include <coroutine>
#include <source_location>
#include <utility>

#include "app/core/async/unique_function.hpp"

namespace narvo::core {

// clang 14 with libstdc++ 12 has the header but not the type (it lacks the builtin the library
// uses), so there the compiler's older location builtins stand in for it.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
struct SourceLocation {
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                          const char* function = __builtin_FUNCTION()) noexcept {
    SourceLocation where;
    where.file_ = file;
    where.line_ = line;
    where.function_ = function;
    return where;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr const char* function_name() const noexcept { return function_; }

 private:
  const char* file_ = "";
  unsigned line_ = 0;
  const char* function_ = "";
};
#endif

// Records the calling thread as the main thread. Call once at start, from the thread that
// runs the main loop. Until then the thread that loaded this library counts as the main thread.
void markMainThread();
bool isMainThread();

// Debug builds: aborts with the caller's location when not on the main thread.
// Release builds (NDEBUG when this library was built): does nothing.
void assertMainThread(SourceLocation where = SourceLocation::current());
// Whether assertMainThread checks anything in this build.
bool mainThreadChecksEnabled();

// Runs fn on the main loop at a later iteration. Any thread. A callback that throws is
// reported to the uncaught-error handler (context "posted callback").
void postToMainLoop(UniqueFunction<void()> fn);

namespace detail {
// Resumes a suspended coroutine on the main loop at a later iteration. Any thread.
void postResume(std::coroutine_handle<> handle);
// Runs everything posted so far, and what that posts in turn, until the queue is empty.
// Main thread only; used by FakeClock so that continuations run between fake timers.
void drainPostedWork();
}  // namespace detail

}  // namespace narvo::core
