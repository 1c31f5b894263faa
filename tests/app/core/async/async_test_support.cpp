#include "tests/app/core/async/async_test_support.hpp"

#include "app/core/async/main_thread.hpp"

namespace {

// Work a test leaves posted (a fixture's FakeClock dropping its timers as it is destroyed)
// runs before the next test starts.
class DrainAfterEachTest : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override { narvo::core::detail::drainPostedWork(); }
};

// gtest runs every test on the thread that runs main().
[[maybe_unused]] const bool kInstalled = [] {
  narvo::core::markMainThread();
  testing::UnitTest::GetInstance()->listeners().Append(new DrainAfterEachTest);
  return true;
}();

}  // namespace
