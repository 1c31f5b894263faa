#pragma once
// Shared by the async tests: a fixture that collects uncaught-error reports and drives the
// real GLib main loop, and a way to read a task's outcome from plain test code.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/uncaught_error.hpp"
#include "tests/support/main_loop.hpp"

namespace narvo::core::test {

struct Report {
  std::string what;
  std::string context;
};

template <class T>
struct Outcome {
  bool done = false;
  std::optional<detail::Stored<T>> value;
  std::exception_ptr error;
};

template <class T>
Task<void> captureOutcome(Task<T> task, std::shared_ptr<Outcome<T>> out) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      out->value.emplace();
    } else {
      out->value.emplace(co_await task);
    }
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}

class AsyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousHandler_ = setUncaughtErrorHandler([this](std::exception_ptr e, const std::string& context) {
      reports.push_back({uncaughtErrorText(e), context});
    });
  }
  void TearDown() override {
    detail::drainPostedWork();
    setDefaultClock(nullptr);
    setUncaughtErrorHandler(std::move(previousHandler_));
  }

  // Runs the main loop until task completes and returns its value or rethrows its error.
  template <class T>
  T wait(Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto out = std::make_shared<Outcome<T>>();
    detach(captureOutcome(std::move(task), out), "test wait");
    if (!narvo::test::runMainLoopUntil([&] { return out->done; }, timeout)) {
      throw std::runtime_error("task did not complete in time");
    }
    if (out->error) std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>) return std::move(*out->value);
  }

  // Starts reading task's outcome without waiting; check out->done after driving the loop.
  template <class T>
  std::shared_ptr<Outcome<T>> watch(Task<T> task) {
    auto out = std::make_shared<Outcome<T>>();
    detach(captureOutcome(std::move(task), out), "test watch");
    return out;
  }

  static void runPosted() { detail::drainPostedWork(); }

  std::vector<Report> reports;

 private:
  UncaughtErrorHandler previousHandler_;
};

template <class T>
std::string errorText(const Outcome<T>& out) {
  return out.error ? uncaughtErrorText(out.error) : std::string("(no error)");
}

}  // namespace narvo::core::test
