/*
 * Loads and replaces the vault as a whole; there is no update of a single entry. load() checks the
 * outer JSON, derives the key again from the stored salt, decrypts and decodes, and turns failures
 * into the unreadable state. write() seals the entries into a temporary file first and then uses
 * load() to decide whether the current file must be moved aside before the rename. deleteFile()
 * makes the same check. The object caches neither key nor entries, so each call works from the
 * file on disk.
 */
#include "app/core/secure/cofre.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/safe_file.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/secure/derivation_labels.hpp"
#include "app/core/secure/machine_id.hpp"

namespace narvo::core {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSaltSize = 16;

// The default argument is evaluated at each call and picks up errno from the system call that just
// failed. Pass the code explicitly when no call set it, as keepAside() does when it runs out of
// names.
[[noreturn]] void throwErrno(const std::string& what, const fs::path& path, int error = errno) {
  throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

Cofre::Contents unreadable(std::string problem) { return {Cofre::State::unreadable, {}, std::move(problem)}; }

}  // namespace

Cofre::Cofre(fs::path file, RandomSource random, MachineIdReader machineId)
    : file_(std::move(file)), random_(std::move(random)), machineId_(std::move(machineId)) {
  if (!random_) random_ = [](std::size_t n) { return secureRandomBytes(n); };
  if (!machineId_) machineId_ = [] { return readMachineId(); };
}

// Kept in the vault's own folder because rename() replaces a file atomically only within one file
// system.
fs::path Cofre::temporaryFile() const { return fs::path(file_.string() + ".novo"); }

fs::path Cofre::backupFile(int n) const {
  return fs::path(file_.string() + ".ilegivel" + (n > 0 ? "." + std::to_string(n) : std::string()));
}

// The error_code overload makes a failed lookup read as false instead of throwing.
bool Cofre::exists() const {
  std::error_code ec;
  return fs::exists(file_, ec);
}

// The same salt and machine id give the same key, which is how load() reopens what write() sealed.
// Changing the label or the order of the joined text would make existing files unreadable.
std::array<std::uint8_t, 32> Cofre::deriveKey(const ByteString& salt) const {
  std::string input = derivationLabels().vaultKey + machineId_().value_or("");
  auto key = hmacSha256(salt, input);
  wipe(input.data(), input.size());
  return key;
}

Cofre::Contents Cofre::load() const {
  try {
    int error = 0;
    std::optional<std::string> text = readWholeFile(file_, error);
    if (!text) {
      // Only a missing file counts as absent. Another error, such as denied permission, yields
      // unreadable, so write() will not treat the file as free to replace.
      if (error == ENOENT) return {};
      return unreadable(std::error_code(error, std::generic_category()).message());
    }
    // With exceptions switched off, malformed text comes back as a discarded value, tested on the
    // next line.
    const nlohmann::json record = nlohmann::json::parse(*text, nullptr, false);
    if (record.is_discarded() || !record.is_object()) return unreadable("not a JSON object");
    auto format = record.find("formato");
    if (format == record.end() || *format != kCofreFormat) return unreadable("unknown format");
    std::optional<ByteString> parts[3];
    const char* names[3] = {"sal", "nonce", "dados"};
    for (int i = 0; i < 3; ++i) {
      auto member = record.find(names[i]);
      if (member == record.end() || !member->is_string()) return unreadable(std::string("no text in ") + names[i]);
      parts[i] = base64Decode(member->get_ref<const std::string&>());
      if (!parts[i]) return unreadable(std::string("bad base64 in ") + names[i]);
    }
    if (parts[1]->size() != kGcmNonceSize) return unreadable("bad nonce length");
    auto key = deriveKey(*parts[0]);
    std::optional<std::string> plain = aes256GcmDecrypt(key, *parts[1], *parts[2]);
    // Wiped before the result is examined, so the success and the failure path are both covered.
    wipe(key.data(), key.size());
    if (!plain) return unreadable("authentication failed (damaged, or sealed under another machine id)");
    // The parser refuses ill-formed UTF-8, which makes this the strict decoding the format wants.
    nlohmann::json inner = nlohmann::json::parse(*plain, nullptr, false);
    wipe(plain->data(), plain->size());
    if (inner.is_discarded() || !inner.is_object()) return unreadable("entries are not a JSON object");
    Contents out{State::readable, {}, {}};
    for (auto& [key, value] : inner.items()) {
      // One entry of another type rejects the whole file. Returning the others would let the next
      // write() make the loss permanent.
      if (!value.is_string()) return unreadable("an entry is not text");
      out.entries[key] = value.get<std::string>();
    }
    return out;
  } catch (const std::exception& e) {
    return unreadable(std::string("cannot decode: ") + e.what());
  }
}

void Cofre::keepAside(const std::string& problem) {
  // Tries the plain backup name and then the suffixes 1 to 99. A taken name (EEXIST) moves on to
  // the next; a different error ends the search at once.
  for (int n = 0; n < 100; ++n) {
    fs::path backup = backupFile(n);
    // Never over an earlier backup: each one may be the only copy of some entries.
    if (::renameat2(AT_FDCWD, file_.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) == 0) {
      syncFolder(file_.parent_path().empty() ? fs::path(".") : file_.parent_path());
      Logger::warning("Cofre ilegível guardado à parte; suas entradas não estão mais em uso", "Cofre",
                      LoggedError(problem),
                      engine::EncodableValue(engine::EncodableMap{{"copia", backup.string()}}));
      return;
    }
    if (errno != EEXIST) throwErrno("cannot keep the unreadable vault aside as", backup);
  }
  throwErrno("no free backup name beside", file_, EEXIST);
}

void Cofre::write(const SecureEntries& entries) {
  if (entries.empty()) {
    deleteFile();
    return;
  }
  // A new salt means a new key for each write, so a nonce is not reused under the same key, which
  // GCM depends on.
  ByteString salt = random_(kSaltSize);
  ByteString nonce = random_(kGcmNonceSize);
  // An injected source may return fewer bytes than asked; this stops the write before anything on
  // disk is touched.
  if (salt.size() != kSaltSize || nonce.size() != kGcmNonceSize) throw CryptoError("random source gave a short read");

  nlohmann::json inner = nlohmann::json::object();
  for (const auto& [key, value] : entries) inner[key] = value;
  std::string plain = inner.dump();
  auto key = deriveKey(salt);
  ByteString sealed;
  try {
    sealed = aes256GcmEncrypt(key, nonce, plain);
  } catch (...) {
    wipe(key.data(), key.size());
    wipe(plain.data(), plain.size());
    throw;
  }
  wipe(key.data(), key.size());
  wipe(plain.data(), plain.size());

  // The ordered type keeps the members in the order they are assigned; the plain json type would
  // sort them by name.
  nlohmann::ordered_json record;
  record["formato"] = kCofreFormat;
  record["sal"] = base64Encode(salt);
  record["nonce"] = base64Encode(nonce);
  record["dados"] = base64Encode(sealed);
  const std::string text = record.dump();

  // A bare file name has an empty parent path, which stands for the current folder.
  const fs::path folder = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
  ensurePrivateFolders(folder);
  const fs::path temporary = temporaryFile();
  // A leftover from an interrupted write may carry any mode: it is replaced, never reused.
  writeFlushedFile(temporary, text, 0600);
  try {
    // Checked only now that the replacement is complete on disk, so a failure while producing it
    // leaves the current vault under its own name.
    Contents current = load();
    if (current.state == State::unreadable) keepAside(current.problem);
    if (::rename(temporary.c_str(), file_.c_str()) != 0) throwErrno("cannot rename over", file_);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename is an entry in the folder, so the folder has to be synced for it to survive a power
  // loss.
  syncFolder(folder);
}

// Also reached from write() with an empty map, so clearing the last entry cannot destroy an
// unreadable file. A failure to move that file becomes a warning, and the file stays in place.
void Cofre::deleteFile() {
  try {
    Contents current = load();
    if (current.state == State::unreadable) {
      keepAside(current.problem);
      return;
    }
    std::error_code ignored;
    fs::remove(file_, ignored);
  } catch (const std::exception& e) {
    Logger::warning("Cofre ilegível não pôde ser guardado à parte; ficou onde estava", "Cofre", LoggedError(e));
  }
}

}  // namespace narvo::core
