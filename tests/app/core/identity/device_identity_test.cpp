#include "app/core/identity/device_identity.hpp"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <regex>

#include "app/core/secure/derivation_labels.hpp"
#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "app/core/secure/machine_id.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A store whose calls answer a little later (so callers overlap), count, and can fail.
class SlowStore : public SecureStorage {
 public:
  Task<std::optional<std::string>> read(std::string key, SecureOptions) override {
    ++reads;
    co_await delay(20ms);
    if (failing) throw std::runtime_error("store broke");
    auto found = entries.find(key);
    co_return found == entries.end() ? std::nullopt : std::optional(found->second);
  }
  Task<void> write(std::string key, std::string value, SecureOptions) override {
    ++writes;
    co_await delay(20ms);
    if (failing) throw std::runtime_error("store broke");
    entries[key] = value;
  }
  Task<void> remove(std::string key, SecureOptions) override {
    entries.erase(key);
    co_return;
  }
  Task<SecureEntries> readAll(SecureOptions) override { co_return entries; }

  SecureEntries entries;
  int reads = 0, writes = 0;
  bool failing = false;
};

bool isHex(const std::string& text, std::size_t digits) {
  return std::regex_match(text, std::regex("[0-9a-f]{" + std::to_string(digits) + "}"));
}

class DeviceIdentityTest : public test::AsyncTest {
 protected:
  DeviceIdentity identity(std::optional<std::string> machineId) {
    return DeviceIdentity([machineId] { return machineId; }, [this]() -> SecureStorage& { return store; });
  }
  SlowStore store;
};

TEST_F(DeviceIdentityTest, FromTheMachineIdItIsTheDigestOfLabelAndIdAndTheStoreIsUntouched) {
  const std::string machineId = "0123456789abcdef0123456789abcdef";
  EXPECT_EQ(derivationLabels().deviceId.size(), 18u);
  const std::string input = derivationLabels().deviceId + machineId;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  char hex[65];
  for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);

  DeviceIdentity first = identity(machineId);
  EXPECT_EQ(first.deviceIdFromMachineId(), std::string(hex));
  EXPECT_EQ(wait(first.stableDeviceId()), std::string(hex));
  EXPECT_EQ(wait(identity(machineId).stableDeviceId()), std::string(hex)) << "not the same on the next run";
  EXPECT_EQ(store.reads + store.writes, 0);
}

TEST_F(DeviceIdentityTest, WithoutAMachineIdARandomIdIsStoredOnceAndKeptAcrossRuns) {
  // Each "run" is a new store object over the same vault file, with no keyring plug-in.
  narvo::test::TempDir dir;
  struct Case {
    const char* name;
    std::optional<std::string> first;  // machine-id file text; nullopt: no file
  };
  for (const Case& c : std::vector<Case>{{"no file", std::nullopt},
                                         {"all zeros", std::string(32, '0')},
                                         {"wrong length", "0123456789abcdef"}}) {
    SCOPED_TRACE(c.name);
    const fs::path machineFile = dir.path() / "machine-id";
    fs::remove(machineFile);
    if (c.first) narvo::test::writeFile(machineFile, *c.first);
    const fs::path vault = dir.path() / std::string(c.name) / "cofre.dat";
    auto run = [&]() {
      auto storage = std::make_shared<LinuxSecureStorage>(std::make_unique<KeyringSecureStorage>(), Cofre(vault));
      DeviceIdentity identity([machineFile] { return readMachineId({machineFile}); },
                              [storage]() -> SecureStorage& { return *storage; });
      std::optional<std::string> id = wait(identity.stableDeviceId());
      return std::make_pair(id, Cofre(vault).read());
    };
    auto [id, entries] = run();
    ASSERT_TRUE(id);
    EXPECT_TRUE(isHex(*id, 32)) << *id;
    EXPECT_EQ(entries, (SecureEntries{{kStableDeviceIdKey, *id}}));
    EXPECT_EQ(run().first, id) << "a later run made a new id";
  }
}

TEST_F(DeviceIdentityTest, AStoredEmptyTextCountsAsNoId) {
  store.entries[kStableDeviceIdKey] = "";
  auto id = wait(identity(std::nullopt).stableDeviceId());
  ASSERT_TRUE(id);
  EXPECT_TRUE(isHex(*id, 32));
  EXPECT_EQ(store.entries[kStableDeviceIdKey], *id);
}

TEST_F(DeviceIdentityTest, AStoreErrorGivesNothingAndTheNextCallTriesAgain) {
  DeviceIdentity subject = identity(std::nullopt);
  store.failing = true;
  EXPECT_EQ(wait(subject.stableDeviceId()), std::nullopt);
  store.failing = false;
  auto id = wait(subject.stableDeviceId());
  ASSERT_TRUE(id);
  EXPECT_EQ(store.entries[kStableDeviceIdKey], *id);
  store.failing = true;
  EXPECT_EQ(wait(subject.stableDeviceId()), id) << "the id of this run was not kept";
}

TEST_F(DeviceIdentityTest, CallersArrivingTogetherShareOneAttempt) {
  DeviceIdentity subject = identity(std::nullopt);
  auto a = watch(subject.stableDeviceId());
  auto b = watch(subject.stableDeviceId());
  auto c = watch(subject.stableDeviceId());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return a->done && b->done && c->done; }));
  ASSERT_TRUE(a->value && *a->value);
  EXPECT_EQ(*b->value, *a->value);
  EXPECT_EQ(*c->value, *a->value);
  EXPECT_EQ(store.reads, 1);
  EXPECT_EQ(store.writes, 1);
  EXPECT_EQ(store.entries[kStableDeviceIdKey], **a->value);
}

TEST_F(DeviceIdentityTest, StoredOrNewReturnsTheStoredId) {
  store.entries[kStableDeviceIdKey] = "00112233445566778899aabbccddeeff";
  EXPECT_EQ(wait(identity(std::nullopt).storedOrNewDeviceId()), "00112233445566778899aabbccddeeff");
  EXPECT_EQ(store.writes, 0);
}

}  // namespace
}  // namespace narvo::core
