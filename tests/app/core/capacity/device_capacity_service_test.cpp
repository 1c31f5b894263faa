/*
 * Checks how the device profile is decided, stored and reused, by driving DeviceCapacityService
 * against preferences opened in a temporary folder and a fake clock. The fixture tests take their
 * settings from options(), swap in another callback where a slow or failing step is wanted, run
 * the service, and then compare its answer with the decision note and often with the stored key.
 * The preferences outlive each service, so a second service on the same store plays the part of
 * the next run. The last test stands apart and covers the device type.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/async/completer.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/capacity/device_capacity_service.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/temp_home.hpp"

// How the device profile was decided, as the tests read it: test support, outside the product
// class.
namespace narvo::core::test {

struct DeviceCapacityServiceTestAccess {
  // None until decided.
  static std::optional<DeviceCapacityProfile> currentProfile(const DeviceCapacityService& s) { return s.current_; }
  // "cached", "desktop → highEnd", "detect timeout (>5s) → lowEnd (fallback)" or
  // "detect error: <error> → lowEnd (fallback)"; empty before.
  static const std::string& decisionNote(const DeviceCapacityService& s) { return s.note_; }
};

}  // namespace narvo::core::test

namespace narvo::core {
namespace {

using namespace std::chrono_literals;
using CapacityAccess = narvo::core::test::DeviceCapacityServiceTestAccess;

class CapacityTest : public test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    // options() takes a raw pointer from prefs, so the store must be open before a test asks for
    // options.
    prefs = wait(AppPreferences::open(dir.path() / "preferences.json"));
  }
  DeviceCapacityOptions options() {
    DeviceCapacityOptions o;
    AppPreferences* store = prefs.get();
    int* opens = &storeOpens;
    // Captures the two pointers by value because the callback runs after options() has returned.
    // They point into the fixture, so a service built from these options must not outlive the
    // test.
    o.openPreferences = [store, opens] {
      ++*opens;
      return Task<AppPreferences*>::fromValue(store);
    };
    o.clock = &clock;
    return o;
  }

  // Declared before prefs and so destroyed after it, since members are torn down in reverse order.
  narvo::test::TempDir dir;
  FakeClock clock;
  std::shared_ptr<AppPreferences> prefs;
  int storeOpens = 0;
};

TEST_F(CapacityTest, TheFirstStartDetectsHighEndAndStoresIt) {
  DeviceCapacityService service(options());
  EXPECT_EQ(CapacityAccess::currentProfile(service), std::nullopt);
  // Before any decision the default is midRange, which differs from both the detected highEnd and
  // the fallback lowEnd, so an early decision would show here.
  EXPECT_EQ(service.profileOrDefault(), DeviceCapacityProfile::midRange);

  Result<DeviceCapacityProfile> result = wait(service.initialize());
  EXPECT_EQ(result, Result<DeviceCapacityProfile>(Success(DeviceCapacityProfile::highEnd)));
  EXPECT_EQ(CapacityAccess::decisionNote(service), "desktop → highEnd");
  EXPECT_EQ(prefs->getString(kCapacityProfileKey), "highEnd");

  // Decided once: a second call reads no store.
  EXPECT_EQ(wait(service.initialize()).valueOrThrow(), DeviceCapacityProfile::highEnd);
  EXPECT_EQ(storeOpens, 1);

  // The next run finds it stored.
  DeviceCapacityService nextRun(options());
  EXPECT_EQ(wait(nextRun.initialize()).valueOrThrow(), DeviceCapacityProfile::highEnd);
  EXPECT_EQ(CapacityAccess::decisionNote(nextRun), "cached");
}

TEST_F(CapacityTest, AStoredProfileWinsOnlyWhenItsNameMatchesExactly) {
  struct Case {
    const char* stored;
    DeviceCapacityProfile profile;
    const char* note;
  };
  // The first two names match a profile and are taken as they are. "Flagship" differs only in its
  // capital and "turbo" is no profile, so both lead to a fresh detection.
  for (const Case& c : {Case{"flagship", DeviceCapacityProfile::flagship, "cached"},
                        Case{"ultraLow", DeviceCapacityProfile::ultraLow, "cached"},
                        Case{"Flagship", DeviceCapacityProfile::highEnd, "desktop → highEnd"},
                        Case{"turbo", DeviceCapacityProfile::highEnd, "desktop → highEnd"}}) {
    prefs->setString(kCapacityProfileKey, c.stored);
    DeviceCapacityService service(options());
    EXPECT_EQ(wait(service.initialize()).valueOrThrow(), c.profile) << c.stored;
    EXPECT_EQ(CapacityAccess::decisionNote(service), c.note) << c.stored;
    // A matching name stays in the store untouched, while an unmatched one is overwritten: after
    // the "turbo" case the key holds "highEnd".
    std::string expectedStored = std::string(c.note) == "cached" ? c.stored : "highEnd";
    EXPECT_EQ(prefs->getString(kCapacityProfileKey), expectedStored) << c.stored;
  }
}

TEST_F(CapacityTest, ASlowDetectionFallsBackToLowEndWithoutStoringIt) {
  DeviceCapacityOptions o = options();
  // Nothing completes this completer, so only the time limit can end the detection.
  auto never = std::make_shared<Completer<DeviceCapacityProfile>>();
  o.detect = [never] { return never->task(); };
  DeviceCapacityService service(o);
  auto first = watch(service.initialize());
  auto joined = watch(service.initialize());  // arrives while deciding: shares the decision
  runPosted();
  // One millisecond short of the limit nothing may be answered; 4999 + 1 = 5000 ms then reaches
  // the 5 s named in the note.
  clock.advance(4999ms);
  EXPECT_FALSE(first->done);
  clock.advance(1ms);
  ASSERT_TRUE(first->done && joined->done);
  EXPECT_EQ(first->value->valueOrThrow(), DeviceCapacityProfile::lowEnd);
  EXPECT_EQ(joined->value->valueOrThrow(), DeviceCapacityProfile::lowEnd);
  EXPECT_EQ(CapacityAccess::decisionNote(service), "detect timeout (>5s) → lowEnd (fallback)");
  // The fallback is a guess, not a detection. Storing it would make a later start read lowEnd as
  // "cached" and skip detecting.
  EXPECT_FALSE(prefs->containsKey(kCapacityProfileKey));
  EXPECT_EQ(storeOpens, 1);
}

TEST_F(CapacityTest, AFailingDetectionAnswersFailureAndFallsBack) {
  DeviceCapacityOptions o = options();
  // Throws from the call itself instead of returning a failed task, so the service has to catch
  // both the call and the wait.
  o.detect = []() -> Task<DeviceCapacityProfile> { throw std::runtime_error("sem /proc"); };
  DeviceCapacityService service(o);
  Result<DeviceCapacityProfile> result = wait(service.initialize());
  // Unlike the timeout, which answers lowEnd as a success, an error comes back as a failure while
  // lowEnd still becomes the current profile.
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().code(), "UNKNOWN_ERROR");
  EXPECT_EQ(result.error().details(), "DeviceCapacityService.initialize: std::runtime_error: sem /proc");
  EXPECT_EQ(result.error().userMessage(), "Não foi possível detectar capacidade do dispositivo");
  EXPECT_EQ(CapacityAccess::currentProfile(service), DeviceCapacityProfile::lowEnd);
  EXPECT_EQ(CapacityAccess::decisionNote(service), "detect error: std::runtime_error: sem /proc → lowEnd (fallback)");
  EXPECT_FALSE(prefs->containsKey(kCapacityProfileKey));
}

TEST_F(CapacityTest, AnUnreadableStoreMeansDetectingAgain) {
  DeviceCapacityOptions o = options();
  o.openPreferences = [] { return Task<AppPreferences*>::fromError(std::make_exception_ptr(std::runtime_error("x"))); };
  DeviceCapacityService service(o);
  EXPECT_EQ(wait(service.initialize()).valueOrThrow(), DeviceCapacityProfile::highEnd);
  // The store's error leaves no trace in the note: it counts as having nothing cached, not as a
  // failed detection.
  EXPECT_EQ(CapacityAccess::decisionNote(service), "desktop → highEnd");
}

TEST_F(CapacityTest, TheStartUpHookRunsOnceTheProfileIsDecided) {
  DeviceCapacityService service(options());
  std::vector<std::optional<DeviceCapacityProfile>> seen;
  // Records the profile at the moment the hook is called, so a hook that ran before the decision
  // would leave a nullopt in the list.
  startDeviceCapacityDetection(service, [&] { seen.push_back(CapacityAccess::currentProfile(service)); });
  EXPECT_TRUE(seen.empty());  // started, not awaited
  EXPECT_EQ(service.profileOrDefault(), DeviceCapacityProfile::midRange);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !seen.empty(); }));
  // Keeps the loop turning a little longer so that a second call of the hook would be caught by
  // the one-element comparison.
  narvo::test::runMainLoopFor(std::chrono::milliseconds(10));
  EXPECT_EQ(seen, (std::vector<std::optional<DeviceCapacityProfile>>{DeviceCapacityProfile::highEnd}));
}

TEST(DeviceTypeTest, StartsAsAPhoneUntilTheStartUpSaysDesktop) {
  // The default has to be read before setDeviceType, whose setting is held outside any object of
  // this test.
  EXPECT_EQ(deviceType(), DeviceType::androidPhone);
  setDeviceType(DeviceType::desktop);
  EXPECT_EQ(deviceType(), DeviceType::desktop);
  EXPECT_FALSE(isTvDevice());
}

}  // namespace
}  // namespace narvo::core
