#pragma once
// Drives the GLib main loop (default context) from a test.
#include <chrono>
#include <functional>

namespace narvo::test {

// Iterates the loop until done() is true or the time-out passes; returns done().
bool runMainLoopUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Iterates the loop for the given time.
void runMainLoopFor(std::chrono::milliseconds duration);

}  // namespace narvo::test
