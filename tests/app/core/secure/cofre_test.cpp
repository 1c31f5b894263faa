// The vault file against its format: an independent decryption with OpenSSL, the exact members,
// the file modes, damaged files kept aside, and write errors.
#include "app/core/secure/cofre.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <thread>

#include "app/core/secure/derivation_labels.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::core {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

const std::string kMachineA = "0123456789abcdef0123456789abcdef";
const std::string kMachineB = "fedcba9876543210fedcba9876543210";

unsigned modeOf(const fs::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Opens a vault record the way the format describes it, without the code under test.
std::optional<std::string> openIndependently(const std::string& fileText, const std::string& machineId) {
  auto record = nlohmann::json::parse(fileText);
  auto salt = base64Decode(record.at("sal").get<std::string>()).value();
  auto nonce = base64Decode(record.at("nonce").get<std::string>()).value();
  auto sealed = base64Decode(record.at("dados").get<std::string>()).value();
  const std::string input = derivationLabels().vaultKey + machineId;
  unsigned char key[32];
  unsigned int keyLen = 0;
  HMAC(EVP_sha256(), salt.data(), static_cast<int>(salt.size()), reinterpret_cast<const unsigned char*>(input.data()),
       input.size(), key, &keyLen);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr);
  EVP_DecryptInit_ex(ctx, nullptr, nullptr, key, nonce.data());
  std::string plain(sealed.size() - 16, '\0');
  int len = 0;
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, sealed.data(),
                    static_cast<int>(sealed.size() - 16));
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, sealed.data() + sealed.size() - 16);
  int finalLen = 0;
  const bool ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &finalLen) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return plain;
}

class CofreTest : public testing::Test {
 protected:
  Cofre cofreOn(std::optional<std::string> machineId) {
    return Cofre(file_, {}, [machineId] { return machineId; });
  }

  test::TempDir dir_;
  fs::path file_ = dir_.path() / "support" / "cofre.dat";
};

TEST_F(CofreTest, RecordHasTheFourMembersInOrderAndOpensUnderTheLabelAndMachineId) {
  EXPECT_EQ(derivationLabels().vaultKey.size(), 21u);
  Cofre cofre = cofreOn(kMachineA);
  const SecureEntries entries{{"token", "abc"}, {"user", "{\"id\":7,\"nome\":\"Zé\"}"}};
  cofre.write(entries);

  const std::string text = readFile(file_);
  const auto record = nlohmann::ordered_json::parse(text);
  std::vector<std::string> members;
  for (const auto& [k, v] : record.items()) members.push_back(k);
  EXPECT_EQ(members, (std::vector<std::string>{"formato", "sal", "nonce", "dados"}));
  EXPECT_EQ(record.dump(), text) << "not compact JSON";
  EXPECT_EQ(record["formato"], "narvo-cofre-linux-v1");
  EXPECT_EQ(base64Decode(record["sal"].get<std::string>())->size(), 16u);
  EXPECT_EQ(base64Decode(record["nonce"].get<std::string>())->size(), 12u);

  const nlohmann::json inner = nlohmann::json{{"token", "abc"}, {"user", "{\"id\":7,\"nome\":\"Zé\"}"}};
  EXPECT_EQ(openIndependently(text, kMachineA), inner.dump());
  EXPECT_EQ(openIndependently(text, kMachineB), std::nullopt);
  EXPECT_EQ(base64Decode(record["dados"].get<std::string>())->size(), inner.dump().size() + 16);

  const Cofre::Contents back = cofre.load();
  EXPECT_EQ(back.state, Cofre::State::readable);
  EXPECT_EQ(back.entries, entries);
}

TEST_F(CofreTest, EveryWriteDrawsNewSaltAndNonce) {
  Cofre cofre = cofreOn(kMachineA);
  std::set<std::string> salts, nonces;
  for (int i = 0; i < 3; ++i) {
    cofre.write({{"k", "v"}});
    auto record = nlohmann::json::parse(readFile(file_));
    salts.insert(record["sal"]);
    nonces.insert(record["nonce"]);
  }
  EXPECT_EQ(salts.size(), 3u);
  EXPECT_EQ(nonces.size(), 3u);
  EXPECT_EQ(cofre.read(), (SecureEntries{{"k", "v"}}));
}

TEST_F(CofreTest, WorksWithoutMachineIdButThenDependsOnItsAbsence) {
  cofreOn(std::nullopt).write({{"k", "v"}});
  EXPECT_EQ(openIndependently(readFile(file_), ""), "{\"k\":\"v\"}");
  EXPECT_EQ(cofreOn(std::nullopt).read(), (SecureEntries{{"k", "v"}}));
  EXPECT_EQ(cofreOn(kMachineA).load().state, Cofre::State::unreadable);
}

TEST_F(CofreTest, AbsentFileAndEmptyMapMeanNoFile) {
  Cofre cofre = cofreOn(kMachineA);
  EXPECT_EQ(cofre.load().state, Cofre::State::absent);
  EXPECT_FALSE(cofre.exists());
  cofre.write({{"k", "v"}});
  EXPECT_TRUE(cofre.exists());
  cofre.write({});
  EXPECT_FALSE(fs::exists(file_));
  cofre.deleteFile();  // nothing there: no error
  EXPECT_EQ(cofre.load().state, Cofre::State::absent);
}

TEST_F(CofreTest, FileAndTemporaryFileAreOwnerOnlyEvenUnderAnOpenUmask) {
  const mode_t previous = ::umask(0);
  Cofre cofre = cofreOn(kMachineA);
  const fs::path temporary = cofre.temporaryFile();
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::set<unsigned> temporaryModes;
  std::thread watcher([&] {
    while (!stop) {
      if (unsigned mode = modeOf(temporary)) {
        std::lock_guard lock(mutex);
        temporaryModes.insert(mode);
      }
    }
  });
  // Large entries keep the temporary file around long enough for the watcher to see it.
  const std::string big(1 << 20, 'x');
  for (int i = 0; i < 8; ++i) {
    cofre.write({{"big", big}, {"i", std::to_string(i)}});
    EXPECT_EQ(modeOf(file_), 0600u);
  }
  stop = true;
  watcher.join();
  ::umask(previous);
  EXPECT_FALSE(temporaryModes.empty()) << "the watcher never saw the temporary file";
  EXPECT_EQ(temporaryModes, (std::set<unsigned>{0600u})) << "a temporary file was more open than 0600";
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(modeOf(file_.parent_path()), 0700u);
}

TEST_F(CofreTest, StaleTemporaryFileIsNotReused) {
  writeFile(Cofre(file_).temporaryFile(), "left over");
  fs::permissions(Cofre(file_).temporaryFile(), fs::perms::all);
  cofreOn(kMachineA).write({{"k", "v"}});
  EXPECT_EQ(modeOf(file_), 0600u);
  EXPECT_EQ(cofreOn(kMachineA).read(), (SecureEntries{{"k", "v"}}));
}

// Each way a file can fail to open: it reads as empty, is told apart from a missing file, and a
// write keeps it beside the new vault byte for byte.
TEST_F(CofreTest, UnreadableFilesAreDetectedAndKeptAsideByTheNextWrite) {
  cofreOn(kMachineA).write({{"k", "v"}});
  const std::string good = readFile(file_);
  auto record = nlohmann::ordered_json::parse(good);
  auto with = [&](const char* member, nlohmann::ordered_json value) {
    auto copy = record;
    if (value.is_null()) copy.erase(member);
    else copy[member] = value;
    return copy.dump();
  };
  std::string tampered = record["dados"].get<std::string>();
  tampered[4] = tampered[4] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> machineId;
  };
  const std::vector<Case> cases{
      {"tampered ciphertext", with("dados", tampered), kMachineA},
      {"other machine id", good, kMachineB},
      {"machine id gone", good, std::nullopt},
      {"not JSON", "{\"formato\":", kMachineA},
      {"array", "[1,2]", kMachineA},
      {"foreign format", with("formato", "narvo-cofre-linux-v2"), kMachineA},
      {"no format", with("formato", nullptr), kMachineA},
      {"salt not text", with("sal", 5), kMachineA},
      {"nonce not base64", with("nonce", "@@@@"), kMachineA},
      {"short nonce", with("nonce", base64Encode(ByteString(8, 1))), kMachineA},
      {"truncated data", with("dados", "AAAA"), kMachineA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file_.parent_path());
    writeFile(file_, c.text);
    Cofre cofre = cofreOn(c.machineId);
    const Cofre::Contents contents = cofre.load();
    EXPECT_EQ(contents.state, Cofre::State::unreadable);
    EXPECT_TRUE(contents.entries.empty());
    EXPECT_FALSE(contents.problem.empty());
    EXPECT_TRUE(cofre.read().empty());

    cofre.write({{"new", "1"}});
    EXPECT_EQ(readFile(cofre.backupFile(0)), c.text);
    EXPECT_EQ(cofre.read(), (SecureEntries{{"new", "1"}}));
  }
}

TEST_F(CofreTest, BackupsNeverOverwriteEachOtherAndDeletingAnUnreadableFileKeepsIt) {
  writeFile(file_, "first damaged");
  Cofre cofre = cofreOn(kMachineA);
  cofre.write({{"a", "1"}});
  writeFile(file_, "second damaged");
  cofre.write({{"b", "2"}});
  writeFile(file_, "third damaged");
  cofre.deleteFile();
  EXPECT_EQ(readFile(cofre.backupFile(0)), "first damaged");
  EXPECT_EQ(readFile(cofre.backupFile(1)), "second damaged");
  EXPECT_EQ(readFile(cofre.backupFile(2)), "third damaged");
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(CofreTest, WriteErrorsReachTheCallerAndLeaveTheOldFile) {
  {
    SCOPED_TRACE("folder is a file");
    writeFile(dir_.path() / "blocked", "x");
    Cofre cofre(dir_.path() / "blocked" / "cofre.dat", {}, [] { return std::optional<std::string>(kMachineA); });
    EXPECT_THROW(cofre.write({{"k", "v"}}), std::system_error);
  }
  {
    SCOPED_TRACE("temporary name taken by a folder");
    cofreOn(kMachineA).write({{"old", "1"}});
    Cofre cofre = cofreOn(kMachineA);
    fs::create_directories(cofre.temporaryFile() / "inside");
    EXPECT_THROW(cofre.write({{"k", "v"}}), std::system_error);
    EXPECT_EQ(cofre.read(), (SecureEntries{{"old", "1"}}));
    fs::remove_all(cofre.temporaryFile());
  }
  {
    SCOPED_TRACE("random source fails");
    fs::remove_all(file_);
    cofreOn(kMachineA).write({{"old", "1"}});
    Cofre cofre(file_, [](std::size_t) -> ByteString { throw CryptoError("no entropy"); },
                [] { return std::optional<std::string>(kMachineA); });
    EXPECT_THROW(cofre.write({{"k", "v"}}), CryptoError);
    EXPECT_EQ(cofre.read(), (SecureEntries{{"old", "1"}}));
  }
}

}  // namespace
}  // namespace narvo::core
