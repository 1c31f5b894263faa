/*
 * Drives the active account listener through hand-made hooks and checks when an account change
 * rebinds the progress and when it resets the guide. The fixture holds the active id, the
 * registered callbacks and a log of the hook calls. Switching the id calls the callbacks, and the
 * test then runs the main loop to let the queued work proceed. Initialisations stay open until the
 * test completes them, so two runs can overlap. A last test checks which guide address an account
 * leads to.
 */
#include "app/bootstrap/active_account_listener.hpp"

#include <gtest/gtest.h>

#include "app/core/async/completer.hpp"
#include "app/sources/epg_service.hpp"
#include "app/sources/network_type_monitor.hpp"
#include "tests/app/core/async/async_test_support.hpp"

// What the tests read of ActiveAccountListener: test support, outside the product class.
namespace narvo::bootstrap::test {

struct ActiveAccountListenerTestAccess {
  static const std::optional<std::string>& boundAccountId(const ActiveAccountListener& t) { return t.bound_; }
};

}  // namespace narvo::bootstrap::test

using namespace narvo;
using namespace narvo::bootstrap;
using AccountListenerAccess = narvo::bootstrap::test::ActiveAccountListenerTestAccess;

namespace {

// An account source that notifies by hand, and a progress initialisation that waits until the
// test completes it.
class ActiveAccountListenerTest : public core::test::AsyncTest {
 protected:
  // The hooks capture the fixture. The listener built from them is a local of the test body, so it
  // goes before the members they use.
  ActiveAccountHooks hooks() {
    ActiveAccountHooks h;
    h.activeAccountId = [this] { return active; };
    h.addListener = [this](std::function<void()> l) { listeners.push_back(std::move(l)); };
    h.initializeProgress = [this](std::string id) {
      steps.push_back("initialize " + id);
      // One entry per call, in call order: after switching to A and then B, pending[0] belongs to
      // A and pending[1] to B.
      pending.emplace_back();
      return pending.back().task();
    };
    h.updateProgressUser = [this](std::string id) { steps.push_back("update " + id); };
    h.clearProgress = [this] { steps.push_back("clear"); };
    return h;
  }
  void switchTo(std::optional<std::string> id) {
    // The id changes before the callbacks run, because they can read it back through the
    // activeAccountId hook.
    active = std::move(id);
    for (auto& l : listeners) l();
  }

  sources::NetworkTypeMonitor network;
  // Takes the address of network, which must therefore stay declared above it: built first,
  // destroyed last.
  sources::EpgService epg{sources::EpgServiceOptions{.network = &network}};
  std::optional<std::string> active;
  std::vector<std::function<void()>> listeners;
  std::vector<std::string> steps;
  // A deque, since adding at its end does not move the completers already there.
  std::deque<core::Completer<void>> pending;
};

TEST_F(ActiveAccountListenerTest, QuickSwitchesBindAndResetOnlyForTheLastAccount) {
  int resets = 0;
  epg.addListener([&] { ++resets; });
  auto listener = ActiveAccountListener::install(hooks(), epg, std::nullopt);
  switchTo("A");
  switchTo("B");
  runPosted();
  EXPECT_EQ(AccountListenerAccess::boundAccountId(*listener), std::optional<std::string>("B"));
  // A's initialisation ends after B was bound: A's run stops there.
  pending[0].complete();
  runPosted();
  // An absent reset gives no condition to wait for, so the loop gets 20 ms in which a wrong one
  // could show up.
  narvo::test::runMainLoopFor(std::chrono::milliseconds(20));
  EXPECT_EQ(resets, 0);
  pending[1].complete();
  narvo::test::runMainLoopUntil([&] { return resets > 0; });
  EXPECT_EQ(resets, 1);
  // There is no "update A": the run for A ended after its initialisation, because B was bound by
  // then.
  EXPECT_EQ(steps, (std::vector<std::string>{"initialize A", "initialize B", "update B"}));

  // The same id again does nothing; no account clears the progress without touching the guide.
  switchTo("B");
  switchTo(std::nullopt);
  runPosted();
  EXPECT_EQ(steps.back(), "clear");
  EXPECT_EQ(resets, 1);
  // Still the two entries of A and B: neither the repeated B nor the empty id started another
  // initialisation.
  EXPECT_EQ(pending.size(), 2u);
}

TEST_F(ActiveAccountListenerTest, WithoutProgressHooksTheGuideIsResetOnEveryChange) {
  int resets = 0;
  epg.addListener([&] { ++resets; });
  ActiveAccountHooks h;
  h.activeAccountId = [this] { return active; };
  h.addListener = [this](std::function<void()> l) { listeners.push_back(std::move(l)); };
  // The last argument is the id taken as already bound, so switching to "A" is no change and "B"
  // is the first one.
  auto listener = ActiveAccountListener::install(std::move(h), epg, std::string("A"));
  switchTo("A");
  narvo::test::runMainLoopFor(std::chrono::milliseconds(10));
  EXPECT_EQ(resets, 0);  // the account bound at start
  switchTo("B");
  narvo::test::runMainLoopUntil([&] { return resets == 1; });
  EXPECT_EQ(resets, 1);
}

}  // namespace

#include "app/bootstrap/guide_account.hpp"

namespace {

TEST(GuideAccountTest, AdaptsServerAndLinkAccounts) {
  using narvo::catalogue::XtreamAccount;
  using narvo::catalogue::XtreamAccountFields;
  const PlaylistGuideLookup lookup = [](const std::string& id) -> std::optional<std::string> {
    if (id == "l1") return "http://guide.example/epg.xml.gz";
    return std::nullopt;
  };
  // The slash in the password must reach the query as %2F, so "p/1" becomes "p%2F1".
  const XtreamAccount server(XtreamAccountFields{.id = "s1", .url = "https://srv.example:8443", .username = "ana", .password = "p/1"});
  EXPECT_EQ(narvo::sources::guideUrlFor(guideAccountOf(server, lookup)),
            "https://srv.example:8443/xmltv.php?username=ana&password=p%2F1");
  // No user name or password here: the guide comes from the lookup by id, which knows "l1" but not
  // "l2".
  const XtreamAccount link(XtreamAccountFields{.id = "l1", .url = "http://cdn.example/list.m3u"});
  EXPECT_EQ(narvo::sources::guideUrlFor(guideAccountOf(link, lookup)), "http://guide.example/epg.xml.gz");
  const XtreamAccount bare(XtreamAccountFields{.id = "l2", .url = "http://cdn.example/other.m3u"});
  EXPECT_EQ(narvo::sources::guideUrlFor(guideAccountOf(bare, lookup)), std::nullopt);
}

}  // namespace
