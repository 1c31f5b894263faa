/*
 * Sends unhandled exceptions to one process-wide handler, or to stderr when none is set. A mutex
 * guards the handler slot but is released before the handler runs, so a handler that calls
 * setUncaughtErrorHandler does not deadlock.
 */
#include "app/core/async/uncaught_error.hpp"

#include <cstdio>
#include <mutex>

namespace narvo::core {
namespace {

struct HandlerSlot {
  std::mutex mutex;
  UncaughtErrorHandler handler;
};

// Never destroyed: reports may come from static destructors and at-exit hooks.
HandlerSlot& slot() {
  static HandlerSlot* s = new HandlerSlot();
  return *s;
}

void writeDefault(std::exception_ptr error, const std::string& context) {
  std::fprintf(stderr, "narvo: uncaught error (%s): %s\n", context.c_str(), uncaughtErrorText(error).c_str());
}

}  // namespace

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler) {
  std::lock_guard lock(slot().mutex);
  // After the swap the parameter holds the previous handler, ready to be returned.
  std::swap(slot().handler, handler);
  return handler;
}

std::string uncaughtErrorText(std::exception_ptr error) {
  try {
    // The null check comes first because rethrowing a null exception_ptr is undefined behaviour.
    if (error) std::rethrow_exception(error);
    return "(no exception)";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

void reportUncaughtError(std::exception_ptr error, const std::string& context) noexcept {
  UncaughtErrorHandler handler;
  {
    std::lock_guard lock(slot().mutex);
    handler = slot().handler;  // a copy, so the handler may replace itself
  }
  try {
    if (handler) {
      handler(error, context);
    } else {
      writeDefault(error, context);
    }
  } catch (...) {
    // Letting the exception out of this noexcept function would terminate the process.
    std::fprintf(stderr, "narvo: the uncaught-error handler threw while reporting (%s)\n", context.c_str());
  }
}

}  // namespace narvo::core
