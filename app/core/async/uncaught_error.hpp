#pragma once
// Where failures that nobody handles end up: detached tasks that fail, tasks whose failure
// was never awaited, listeners and callbacks that throw. Never ends the process.
#include <exception>
#include <functional>
#include <string>

namespace narvo::core {

using UncaughtErrorHandler = std::function<void(std::exception_ptr error, const std::string& context)>;

// Replaces the process-wide handler and returns the previous one; an empty handler restores
// the default, which writes one line to stderr. Any thread; the handler itself is called on
// the thread that reports (the main thread, for everything in this library).
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);

// Hands error to the handler. Never throws: a handler that throws is reported on stderr.
void reportUncaughtError(std::exception_ptr error, const std::string& context) noexcept;

// "what()" of a std::exception, or a fixed text for anything else.
std::string uncaughtErrorText(std::exception_ptr error);

}  // namespace narvo::core
