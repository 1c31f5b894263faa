#pragma once
// The UI thread and the queue that brings work back to it.
//
// Everything in the application runs on one thread, the one that iterates the GLib main loop
// (default context). Work is brought back to it from anywhere with postToMainLoop; posted
// work runs in FIFO order at a later loop iteration, never inside the call that posts it.
// After about 8 ms of posted work in a row the queue gives the loop back until layout and
// redraw (lower priorities) have run.
#include <coroutine>
#include <utility>

#include "app/core/async/source_location.hpp"
#include "app/core/async/unique_function.hpp"

namespace narvo::core {

// Records the calling thread as the main thread. Call once at start, from the thread that
// runs the main loop. Until then the thread that loaded this library counts as the main thread.
void markMainThread();
bool isMainThread();

// Aborts with the caller's location when not on the main thread; does nothing in a build
// without NARVO_CHECKS.
void assertMainThread(SourceLocation where = SourceLocation::current());
// Whether assertMainThread checks anything in this build.
bool mainThreadChecksEnabled();

// Runs fn on the main loop at a later iteration. Any thread. A callback that throws is
// reported to the uncaught-error handler (context "posted callback").
void postToMainLoop(UniqueFunction<void()> fn);

namespace detail {
// Resumes a suspended coroutine on the main loop at a later iteration. Any thread.
void postResume(std::coroutine_handle<> handle);
// Resumes a suspended coroutine once lower-priority sources (layout, redraw) had a turn.
// Main thread only; see yield_to_loop.hpp.
void postAfterLowerPriorities(std::coroutine_handle<> handle);
// Runs everything posted so far, and what that posts in turn, until the queue is empty.
// Main thread only; used by FakeClock so that continuations run between fake timers.
void drainPostedWork();
}  // namespace detail

}  // namespace narvo::core
