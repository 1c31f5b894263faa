/*
 * Sends method calls between the two ends of one messenger inside a single process and checks how
 * the answers come back. A call made on the application end reaches the handler set on the
 * platform end, and what that handler does with its MethodResult arrives as a value, a MethodError
 * or NotImplemented. Delivery goes through the main loop, so a test has to run the loop after
 * invoking before it can read an answer. The later tests cover calls sent from a second thread and
 * a handler that goes away with its channel.
 */
#include "engine/method_channel.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/main_loop.hpp"

using namespace narvo::engine;
using narvo::test::runMainLoopUntil;

namespace {
// Turns the asynchronous invoke into a blocking one: the callback fills the local optional while
// the loop runs. An empty result means the wait ended without an answer, so callers test the
// optional before they read the variant.
std::optional<MethodResponse> call(MethodChannel& ch, const std::string& method, const EncodableValue& args = {}) {
  std::optional<MethodResponse> response;
  ch.invokeMethod(method, args, [&](MethodResponse r) { response = std::move(r); });
  runMainLoopUntil([&] { return response.has_value(); });
  return response;
}
}  // namespace

class MethodChannelTest : public testing::Test {
 protected:
  // Both ends use the same name, since handlers are looked up by channel name on the end that
  // receives.
  MethodChannel native{BinaryMessenger::platformEnd(), "test/channel"};
  MethodChannel app{BinaryMessenger::applicationEnd(), "test/channel"};
};

TEST_F(MethodChannelTest, RepliesWithValueErrorOrNotImplemented) {
  native.setMethodCallHandler([](const MethodCall& c, std::unique_ptr<MethodResult> r) {
    if (c.method == "echo") r->success(c.arguments);
    else if (c.method == "fail") r->error("bad_args", "no key", "details");
    else r->notImplemented();
  });

  auto echo = call(app, "echo", EncodableMap{{"key", "v"}});
  ASSERT_TRUE(echo && std::holds_alternative<EncodableValue>(*echo));
  EXPECT_EQ(std::get<EncodableValue>(*echo).stringOr("key", ""), "v");

  auto fail = call(app, "fail");
  ASSERT_TRUE(fail && std::holds_alternative<MethodError>(*fail));
  EXPECT_EQ(std::get<MethodError>(*fail).code, "bad_args");
  EXPECT_EQ(std::get<MethodError>(*fail).details, EncodableValue("details"));

  auto other = call(app, "other");
  EXPECT_TRUE(other && std::holds_alternative<NotImplemented>(*other));
}

// Nothing is registered on the native end here, yet the caller's callback still runs.
TEST_F(MethodChannelTest, NoHandlerMeansNotImplemented) {
  auto r = call(app, "anything");
  EXPECT_TRUE(r && std::holds_alternative<NotImplemented>(*r));
}

// Either way the unique_ptr destroys the result unanswered: on return for "drop", during unwinding
// for "throw". The caller then gets an error instead of waiting forever.
TEST_F(MethodChannelTest, DroppedOrThrowingHandlersStillAnswer) {
  native.setMethodCallHandler([](const MethodCall& c, std::unique_ptr<MethodResult> r) {
    if (c.method == "throw") throw std::runtime_error("boom");
    // "drop": result destroyed unanswered
  });
  for (const char* method : {"drop", "throw"}) {
    auto r = call(app, method);
    ASSERT_TRUE(r && std::holds_alternative<MethodError>(*r)) << method;
    EXPECT_EQ(std::get<MethodError>(*r).code, "abandoned");
  }
}

TEST_F(MethodChannelTest, AnswersLaterFromAnotherCallback) {
  std::unique_ptr<MethodResult> pending;
  // Moving the result out keeps the call open after the handler has returned.
  native.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> r) { pending = std::move(r); });
  std::optional<MethodResponse> response;
  app.invokeMethod("slow", {}, [&](MethodResponse r) { response = std::move(r); });
  runMainLoopUntil([&] { return pending != nullptr; });
  EXPECT_FALSE(response);
  pending->success(7);
  EXPECT_TRUE(pending->answered());
  pending->success(8);  // a second answer is ignored
  // 8 was offered before the loop ran again, so reading 7 below shows that the first answer is the
  // one kept.
  runMainLoopUntil([&] { return response.has_value(); });
  EXPECT_EQ(std::get<EncodableValue>(*response), EncodableValue(7));
}

// The handler answers at once, but the callback must still wait for the loop, so code after
// invokeMethod runs before its reply does.
TEST_F(MethodChannelTest, ReplyNeverRunsInsideInvoke) {
  native.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> r) { r->success(); });
  bool replied = false;
  app.invokeMethod("x", {}, [&](MethodResponse) { replied = true; });
  EXPECT_FALSE(replied);
  runMainLoopUntil([&] { return replied; });
  EXPECT_TRUE(replied);
}

TEST_F(MethodChannelTest, EventsFromAnotherThreadArriveInOrderOnTheMainThread) {
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::int64_t> seen;
  bool allOnMain = true;
  app.setMethodCallHandler([&](const MethodCall& c, std::unique_ptr<MethodResult> r) {
    allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
    seen.push_back(c.arguments.asInt());
    r->success();
  });
  std::thread sender([&] {
    for (int i = 0; i < 100; ++i) native.invokeMethod("onEvent", i);
  });
  // The main thread is blocked here while the events are sent, so they are handled only once the
  // loop runs below. That is also why the handler can fill the vector without a lock.
  sender.join();
  runMainLoopUntil([&] { return seen.size() == 100; });
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_TRUE(allOnMain);
}

TEST(MethodChannel, DestroyingTheChannelRemovesItsHandler) {
  // Outlives the native channel, so its call after the inner block finds a name whose handler is
  // gone.
  MethodChannel app(BinaryMessenger::applicationEnd(), "test/short-lived");
  {
    MethodChannel native(BinaryMessenger::platformEnd(), "test/short-lived");
    native.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> r) { r->success(1); });
    EXPECT_TRUE(BinaryMessenger::platformEnd().hasHandler("test/short-lived"));
  }
  EXPECT_FALSE(BinaryMessenger::platformEnd().hasHandler("test/short-lived"));
  auto r = call(app, "x");
  EXPECT_TRUE(r && std::holds_alternative<NotImplemented>(*r));
}
