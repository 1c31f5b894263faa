/*
 * Checks that a coroutine resuming after its owner has gone can tell so from its token. Three
 * coroutines wait on separate values while their guards meet different fates, and only the one
 * whose guard still lives may act on its value. The token keeps no guard alive; it only reports
 * the state.
 */
#include "app/core/async/lifetime_guard.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/core/async/completer.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "tests/app/core/async/async_test_support.hpp"

namespace narvo::core {
namespace {

// A screen's coroutine: touches its owner only while the token says the owner lives.
Task<void> showWhenReady(Task<int> value, LifetimeToken alive, std::shared_ptr<std::vector<int>> shown) {
  // The token is tested after the await, since the owner can go while the coroutine is suspended;
  // a test made before it would prove nothing.
  int v = co_await value;
  if (!alive) co_return;
  shown->push_back(v);
}

class LifetimeGuardTest : public test::AsyncTest {};

TEST_F(LifetimeGuardTest, AResumedCoroutineSeesWhetherItsOwnerLives) {
  auto shown = std::make_shared<std::vector<int>>();
  Completer<int> forLiving, forDestroyed, forRevoked;
  LifetimeGuard living;
  auto destroyed = std::make_unique<LifetimeGuard>();
  LifetimeGuard revoked;

  auto a = watch(showWhenReady(forLiving.task(), living.token(), shown));
  auto b = watch(showWhenReady(forDestroyed.task(), destroyed->token(), shown));
  auto c = watch(showWhenReady(forRevoked.task(), revoked.token(), shown));
  destroyed.reset();
  revoked.revoke();
  // All the values arrive after the guards are settled, so every coroutine resumes and finishes
  // without error, but only 1 is shown.
  forLiving.complete(1);
  forDestroyed.complete(2);
  forRevoked.complete(3);
  runPosted();

  EXPECT_TRUE(a->done && b->done && c->done);
  EXPECT_EQ(*shown, std::vector<int>{1});
  EXPECT_TRUE(living.alive());
  EXPECT_FALSE(revoked.alive());
}

TEST_F(LifetimeGuardTest, TokensAreCopiesOfOneStateAndADefaultTokenIsNeverAlive) {
  EXPECT_FALSE(LifetimeToken{});
  auto guard = std::make_unique<LifetimeGuard>();
  LifetimeToken first = guard->token();
  LifetimeToken copy = first;
  EXPECT_TRUE(first && copy);
  guard.reset();
  EXPECT_FALSE(first.alive());
  EXPECT_FALSE(copy);
}

}  // namespace
}  // namespace narvo::core
