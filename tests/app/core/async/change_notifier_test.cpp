#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/async/value_notifier.hpp"
#include "tests/app/core/async/async_test_support.hpp"

// Whether a notifier holds listeners, as the tests read it: test support, outside the product
// class.
namespace narvo::core::test {

struct ChangeNotifierTestAccess {
  static bool hasListeners(const ChangeNotifier& n) { return !n.listeners_.empty(); }
};

}  // namespace narvo::core::test

namespace narvo::core {
namespace {

using test::AsyncTest;
using Calls = std::vector<std::string>;
using NotifierAccess = narvo::core::test::ChangeNotifierTestAccess;

TEST_F(AsyncTest, ListenersChangingTheListDuringARoundFollowTheSnapshotRules) {
  ChangeNotifier notifier;
  Calls calls;
  ChangeNotifier::ListenerId self = 0, later = 0;
  self = notifier.addListener([&] {
    calls.push_back("self-removing");
    notifier.removeListener(self);
  });
  notifier.addListener([&] {
    calls.push_back("remover");
    notifier.removeListener(later);
    notifier.addListener([&] { calls.push_back("added"); });
  });
  notifier.addListener([] { throw std::runtime_error("listener boom"); });
  later = notifier.addListener([&] { calls.push_back("removed-before-its-turn"); });
  notifier.addListener([&] { calls.push_back("last"); });

  notifier.notifyListeners();
  EXPECT_EQ(calls, (Calls{"self-removing", "remover", "last"}));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].context, "ChangeNotifier listener");

  calls.clear();
  reports.clear();
  notifier.notifyListeners();
  // The listener added last round is called now, and adds another for the round after.
  EXPECT_EQ(calls, (Calls{"remover", "last", "added"}));

  notifier.dispose();
  EXPECT_FALSE(NotifierAccess::hasListeners(notifier));
  calls.clear();
  notifier.notifyListeners();
  EXPECT_EQ(notifier.addListener([&] { calls.push_back("after dispose"); }), 0u);
  notifier.notifyListeners();
  EXPECT_TRUE(calls.empty());
}

TEST_F(AsyncTest, AListenerMayDestroyTheNotifierMidRound) {
  auto notifier = std::make_unique<ChangeNotifier>();
  Calls calls;
  notifier->addListener([&] {
    calls.push_back("destroyer");
    notifier.reset();
  });
  notifier->addListener([&] { calls.push_back("after"); });
  notifier->notifyListeners();
  EXPECT_EQ(calls, Calls{"destroyer"});
}

TEST_F(AsyncTest, ValueNotifierNotifiesOnlyOnChange) {
  ValueNotifier<std::string> name("a");
  int notified = 0;
  auto id = name.addListener([&] { ++notified; });
  name.setValue("a");
  name.setValue("b");
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(name.value(), "b");
  name.removeListener(id);
  name.removeListener(id);
  name.setValue("c");
  EXPECT_EQ(notified, 1);
  EXPECT_FALSE(NotifierAccess::hasListeners(name));
}

// A provider notified from a worker thread: the check inside the notifier stops the process
// and names the call, instead of listeners running on the wrong thread.
TEST_F(AsyncTest, NotifyingFromAWorkerThreadIsCaught) {
  if (!mainThreadChecksEnabled()) GTEST_SKIP() << "built without NARVO_CHECKS";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ValueNotifier<int> value(0);
  EXPECT_DEATH(std::thread([&] { value.setValue(1); }).join(),
               "ChangeNotifier::notifyListeners.*must run on the main thread");
}

}  // namespace
}  // namespace narvo::core
