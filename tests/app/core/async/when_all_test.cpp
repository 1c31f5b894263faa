/*
 * Checks how whenAll combines tasks given as a vector and as a mixed argument list. The vector
 * tests settle Completers by hand in a chosen order and call runPosted between the steps, so each
 * check sees the combined task after the posted continuations have run. The mixed test moves a
 * FakeClock instead of sleeping.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app/core/async/clock.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/async/when_all.hpp"
#include "tests/app/core/async/async_test_support.hpp"

namespace narvo::core {
namespace {

using namespace std::chrono_literals;
using test::AsyncTest;

TEST_F(AsyncTest, WhenAllKeepsInputOrderWhateverTheCompletionOrder) {
  std::vector<Completer<std::string>> inputs(3);
  std::vector<Task<std::string>> tasks;
  for (auto& c : inputs) tasks.push_back(c.task());
  auto out = watch(whenAll(tasks));
  // Completing 2, 0, 1 sets completion order apart from input order: results appended on arrival
  // would read c, a, b.
  inputs[2].complete("c");
  inputs[0].complete("a");
  runPosted();
  EXPECT_FALSE(out->done);
  inputs[1].complete("b");
  runPosted();
  ASSERT_TRUE(out->done);
  EXPECT_EQ(*out->value, (std::vector<std::string>{"a", "b", "c"}));

  // With no inputs there is no completion to trigger the result, so whenAll has to finish by
  // itself.
  EXPECT_TRUE(wait(whenAll(std::vector<Task<int>>{})).empty());
}

TEST_F(AsyncTest, WhenAllWaitsForEveryInputAndThrowsTheFirstFailureToArrive) {
  std::vector<Completer<void>> inputs(3);
  std::vector<Task<void>> tasks;
  for (auto& c : inputs) tasks.push_back(c.task());
  auto out = watch(whenAll(tasks));
  inputs[2].fail(std::make_exception_ptr(std::runtime_error("third failed first")));
  runPosted();
  inputs[0].fail(std::make_exception_ptr(std::runtime_error("first failed later")));
  runPosted();
  EXPECT_FALSE(out->done) << "input 1 is still running";
  inputs[1].complete();
  runPosted();
  ASSERT_TRUE(out->done);
  EXPECT_EQ(test::errorText(*out), "third failed first");
  EXPECT_TRUE(reports.empty()) << "the other failure counts as observed";
}

Task<int> number(int v, Duration after) {
  co_await delay(after);
  co_return v;
}
Task<void> nothing(Duration after) { co_await delay(after); }
Task<std::string> text(std::string v) { co_return v; }

TEST_F(AsyncTest, WhenAllOfMixedTypesRunsThemConcurrently) {
  FakeClock clock;
  // Set before the coroutines are created, because delay takes no clock and relies on the default
  // one.
  setDefaultClock(&clock);
  auto out = watch(whenAll(number(1, 300ms), nothing(300ms), text("x"), number(2, 100ms)));
  clock.advance(300ms);  // concurrent: 300 ms in all, not 700
  runPosted();
  ASSERT_TRUE(out->done);
  auto [a, b, c, d] = *out->value;
  EXPECT_EQ(a, 1);
  // A void task still takes a slot in the tuple, as monostate, so later results keep their
  // positions.
  EXPECT_EQ(b, std::monostate{});
  EXPECT_EQ(c, "x");
  EXPECT_EQ(d, 2);
}

}  // namespace
}  // namespace narvo::core
