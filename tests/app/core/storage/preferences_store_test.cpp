/*
 * Tests the in-memory preferences store on its own, with no file involved. Values keep the type
 * they were set with, keys come back in order, and a counter of real changes decides whether the
 * store is dirty. A save works from a snapshot: the store lends its entries, copies them on the
 * first change while they are lent, and gets them back through releaseSnapshot, while markSaved
 * records which change count has reached the disk.
 */
#include "app/core/storage/preferences_store.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace narvo::core {
namespace {

TEST(PreferencesStore, ReadsOnlyTheStoredTypeExceptIntAsDouble) {
  PreferencesStore store;
  store.setBool("b", true);
  store.setInt("i", 3);
  store.setDouble("d", 2.5);
  store.setString("s", "x");
  store.setStringList("l", {"a", "b"});

  struct Row {
    const char* key;
    bool asBool, asInt, asDouble, asString, asList;
  };
  // Each row lists which getters may answer for a key. The one conversion goes from int to double,
  // so 3 reads as 3.0, while the stored 2.5 gives nothing as an int instead of being cut to 2.
  const Row rows[] = {
      {"b", true, false, false, false, false},
      {"i", false, true, true, false, false},
      {"d", false, false, true, false, false},
      {"s", false, false, false, true, false},
      {"l", false, false, false, false, true},
      {"absent", false, false, false, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(store.getBool(row.key).has_value(), row.asBool);
    EXPECT_EQ(store.getInt(row.key).has_value(), row.asInt);
    EXPECT_EQ(store.getDouble(row.key).has_value(), row.asDouble);
    EXPECT_EQ(store.getString(row.key).has_value(), row.asString);
    EXPECT_EQ(store.getStringList(row.key).has_value(), row.asList);
    EXPECT_EQ(store.containsKey(row.key), std::string(row.key) != "absent");
  }
  EXPECT_EQ(store.getDouble("i"), 3.0);
  EXPECT_EQ(store.getStringList("l"), (StringList{"a", "b"}));
  // Keys are returned sorted, not in the order of insertion, which was b, i, d, s, l. Paging by
  // prefix relies on this order.
  EXPECT_EQ(store.keys(), (std::vector<std::string>{"b", "d", "i", "l", "s"}));

  // Changing a key's type replaces the value.
  store.setString("i", "now text");
  EXPECT_FALSE(store.getInt("i"));
  EXPECT_EQ(store.getString("i"), "now text");
}

TEST(PreferencesStore, APrefixRangeGivesTheRestOfEachKeyPageByPage) {
  PreferencesStore store;
  // The extra keys sit close around the range: "p" sorts just before "p_", and "pa" after all the
  // "p_" keys because an underscore has a lower code than a lowercase letter.
  for (const char* key : {"p_", "p_a_1", "p_a_2", "p_a_b_3", "p_b_1", "p", "pa", "q_a_1", "o_a_1"})
    store.setInt(key, 1);
  using Keys = std::vector<std::string>;
  EXPECT_EQ(store.keySuffixes("p_a_"), (Keys{"1", "2", "b_3"}));
  // A key equal to the prefix leaves an empty suffix, which sorts first.
  EXPECT_EQ(store.keySuffixes("p_"), (Keys{"", "a_1", "a_2", "a_b_3", "b_1"}));
  EXPECT_EQ(store.keySuffixes("p_", std::nullopt, 2), (Keys{"", "a_1"}));
  // The second argument is the last suffix of the previous page and is itself left out, so after
  // "a_1" come "a_2" and "a_b_3".
  EXPECT_EQ(store.keySuffixes("p_", std::string("a_1"), 2), (Keys{"a_2", "a_b_3"}));
  EXPECT_EQ(store.keySuffixes("p_", std::string("a_b_3"), 2), (Keys{"b_1"}));
  // "a_15" is not stored, but it sorts between "a_1" and "a_2", so the page starts at "a_2".
  // Paging therefore survives the removal of the key it stopped at.
  EXPECT_EQ(store.keySuffixes("p_", std::string("a_15"), 2), (Keys{"a_2", "a_b_3"})) << "after a key since removed";
  EXPECT_TRUE(store.keySuffixes("z").empty());
}

TEST(PreferencesStore, ASnapshotIsLentAndTheFirstChangeWhileLentGoesToACopy) {
  PreferencesStore store;
  store.setString("a", "1");
  const auto text = [](const PreferencesSnapshot& s) { return std::get<std::string>(s.entries->at("a")); };
  PreferencesSnapshot first = store.snapshot();
  store.setString("a", "1");  // no change: no copy needed
  // The entries are lent to the first snapshot, so this change moves the store to a copy. The
  // removal and the next set then work on that copy, leaving "1" in the snapshot.
  store.setString("a", "2");
  store.remove("a");
  store.setString("a", "3");
  EXPECT_EQ(text(first), "1") << "a save reading the snapshot never sees later changes";
  PreferencesSnapshot second = store.snapshot();
  // The pointer tells which entries are being returned. The store now lends those of the second
  // snapshot, so this call must not unlock them, and "4" has to go to a new copy.
  store.releaseSnapshot(first.entries.get());  // an older snapshot's release does not free the current one
  store.setString("a", "4");
  EXPECT_EQ(text(second), "3");
  PreferencesSnapshot third = store.snapshot();
  store.releaseSnapshot(third.entries.get());
  // With the loan ended there is nobody to protect, so the change is made in place and shows
  // through the pointer that the test still holds.
  store.setString("a", "5");
  EXPECT_EQ(text(third), "5") << "once released, changes go to the same entries";
  EXPECT_EQ(store.getString("a"), "5");
  store.clear();
  // Clearing must detach from the old entries, not empty them, even though they are no longer
  // lent.
  EXPECT_EQ(text(third), "5");
  EXPECT_EQ(store.size(), 0u);
}

TEST(PreferencesStore, CountsOnlyRealChanges) {
  PreferencesStore store({{"zoom", 1.0}});
  EXPECT_FALSE(store.isDirty());

  store.setDouble("zoom", 1.0);
  EXPECT_FALSE(store.remove("absent"));
  // Entries passed to the constructor are taken as already saved, and setting an equal value or
  // removing an absent key adds nothing to the count.
  EXPECT_EQ(store.changeCount(), 0u);
  EXPECT_FALSE(store.isDirty());

  // Same number, other type: a change.
  store.setInt("zoom", 1);
  EXPECT_EQ(store.changeCount(), 1u);
  EXPECT_TRUE(store.isDirty());

  // Taken after one counted change, while the second snapshot comes after two. Marking the first
  // as saved therefore leaves one change still unsaved.
  const PreferencesSnapshot first = store.snapshot();
  store.setBool("playback.auto_play_next", false);
  const PreferencesSnapshot second = store.snapshot();

  // The snapshot is a copy: later changes do not reach it.
  EXPECT_EQ(first.entries->size(), 1u);
  EXPECT_EQ(second.entries->size(), 2u);

  // A save of an older snapshot leaves the newer change dirty, in whatever order saves finish.
  store.markSaved(first.changeCount);
  EXPECT_TRUE(store.isDirty());
  store.markSaved(second.changeCount);
  EXPECT_FALSE(store.isDirty());
  // An older save that finishes late must not move the saved mark backwards, or the store would
  // look dirty again.
  store.markSaved(first.changeCount);
  EXPECT_FALSE(store.isDirty());

  store.clear();
  EXPECT_TRUE(store.isDirty());
  EXPECT_EQ(store.size(), 0u);
  // Clearing an already empty store changes nothing and so must not cause another save.
  const auto count = store.changeCount();
  store.clear();
  EXPECT_EQ(store.changeCount(), count);
}

TEST(PreferencesStore, RefusesWhatCannotBeWrittenAndStaysUnchanged) {
  PreferencesStore store;
  store.setDouble("d", 0.5);
  const std::string badUtf8 = "caf\xC3";  // truncated two-byte sequence
  // These bytes would encode U+D800, half of a surrogate pair, which UTF-8 does not allow. The
  // next string spells a slash in two bytes where one is enough, which is also forbidden.
  const std::string surrogate = "\xED\xA0\x80";
  const std::string overlong = "\xC0\xAF";

  EXPECT_THROW(store.setDouble("d", std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
  EXPECT_THROW(store.setDouble("d", std::numeric_limits<double>::infinity()), std::invalid_argument);
  EXPECT_THROW(store.setDouble("d", -std::numeric_limits<double>::infinity()), std::invalid_argument);
  // Keys are checked as strictly as values, and in a list one bad item is enough to refuse the
  // whole list.
  EXPECT_THROW(store.setString(badUtf8, "x"), std::invalid_argument);
  EXPECT_THROW(store.setString("s", surrogate), std::invalid_argument);
  EXPECT_THROW(store.setStringList("l", {"ok", overlong}), std::invalid_argument);
  EXPECT_THROW(PreferencesStore({{"d", std::nan("")}}), std::invalid_argument);

  // The checks come before the change: the old 0.5 is still there, and no refused call has left
  // behind an "s" or "l" key.
  EXPECT_EQ(store.getDouble("d"), 0.5);
  EXPECT_EQ(store.keys(), std::vector<std::string>{"d"});

  // Valid multi-byte text, the largest code point and an embedded NUL are all fine.
  const char raw[] = "ação 🎬 \xF4\x8F\xBF\xBF \0 end";
  // The explicit length keeps the text after the embedded NUL; subtracting one leaves out the
  // terminator.
  const std::string text(raw, sizeof raw - 1);
  store.setString("s", text);
  EXPECT_EQ(store.getString("s"), text);
}

}  // namespace
}  // namespace narvo::core
