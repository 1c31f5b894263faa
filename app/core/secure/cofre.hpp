#pragma once
// Cofre: the encrypted file that holds the secure entries when the desktop keyring does not work.
//
// The file is one compact JSON object {"formato","sal","nonce","dados"}: the format tag, a fresh
// 16-byte salt and 12-byte nonce (standard base64) and the AES-256-GCM output (ciphertext then
// tag) of the JSON object of all entries. The key is HMAC-SHA256 keyed with the salt over the
// vault-key label followed by the machine id (read again for every derivation), so a file
// copied to another computer does not open there. It is never stored.
//
// Synchronous file access: main thread (or one thread at a time). The file is small.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/core/secure/crypto_primitives.hpp"
#include "app/core/secure/secure_storage.hpp"

namespace narvo::core {

inline constexpr const char* kCofreFormat = "narvo-cofre-linux-v1";

class Cofre {
 public:
  using RandomSource = std::function<ByteString(std::size_t)>;
  using MachineIdReader = std::function<std::optional<std::string>()>;

  enum class State {
    absent,      // no file
    readable,    // decrypted and decoded
    unreadable,  // there, but foreign, damaged, or sealed under another machine id
  };
  struct Contents {
    State state = State::absent;
    SecureEntries entries;  // empty unless readable
    std::string problem;    // why it is unreadable; never holds file contents
  };

  // random and machineId default to the secure generator and readMachineId().
  explicit Cofre(std::filesystem::path file, RandomSource random = {}, MachineIdReader machineId = {});

  // Never throws.
  Contents load() const;
  // load().entries: a missing or unreadable file reads as empty.
  SecureEntries read() const { return load().entries; }
  // Replaces the file with one holding exactly entries (an empty map deletes it), under a new
  // salt and nonce. The new file is born with mode 0600 as "<file>.novo", synced, renamed over
  // the file, and the folder synced. An unreadable file is first moved aside (keepAside) rather
  // than lost. Throws std::system_error (or CryptoError); the old file then stays as it was.
  void write(const SecureEntries& entries);
  // Removes the file, ignoring errors; an unreadable file is moved aside instead.
  void deleteFile();
  bool exists() const;

  const std::filesystem::path& file() const { return file_; }
  std::filesystem::path temporaryFile() const;
  // Where an unreadable file goes: "<file>.ilegivel", or "<file>.ilegivel.<n>" when taken.
  std::filesystem::path backupFile(int n) const;

 private:
  // Moves an unreadable file to the first free backup name and logs a warning (path and
  // reason only). Throws when it cannot.
  void keepAside(const std::string& problem);
  std::array<std::uint8_t, 32> deriveKey(const ByteString& salt) const;

  std::filesystem::path file_;
  RandomSource random_;
  MachineIdReader machineId_;
};

}  // namespace narvo::core
