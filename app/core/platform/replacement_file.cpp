/*
 * Writes new contents to a temporary file beside the target and swaps it in with rename, which
 * replaces the old name in one step. After the constructor come any number of write calls, then
 * commit, renameIntoPlace or finish, each of which runs the step after it in that list first. Two
 * flags carry the state: finished_ refuses further writes and placed_ prevents a later unlink.
 * Failed writes, syncs, closes and renames go through failAndDiscard, which cleans up before it
 * throws.
 */
#include "app/core/platform/replacement_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>
#include <utility>

#include "app/core/platform/file_error.hpp"
#include "app/core/platform/safe_file.hpp"

namespace narvo::core {

namespace fs = std::filesystem;
using detail::throwFileError;

namespace {

constexpr std::string_view kTemporaryMark = ".narvo-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kRandomChars = 6;

}  // namespace

ReplacementFile::ReplacementFile(fs::path target, mode_t mode) : target_(std::move(target)) {
  // mkostemps needs the six X characters directly before the suffix, whose length it is given:
  // "list.txt" may become "list.txt.narvo-a1B2c3.tmp".
  std::string name = target_.string() + std::string(kTemporaryMark) + "XXXXXX" + std::string(kTemporaryEnd);
  // mkostemps creates O_EXCL with 0600 and picks a name nobody holds.
  fd_ = FileDescriptor(::mkostemps(name.data(), static_cast<int>(kTemporaryEnd.size()), O_CLOEXEC));
  if (!fd_.valid()) throwFileError("cannot create", fs::path(name), errno);
  temporary_ = name;
  // Held until the file is closed: the start-up clean-up leaves a locked file alone. Where the
  // file system has no locks the clean-up still waits for the file to be a minute old.
  (void)::flock(fd_.get(), LOCK_EX | LOCK_NB);
  // A constructor that throws gets no destructor call, so the new file must be removed here
  // through failAndDiscard.
  if (::fchmod(fd_.get(), mode) != 0) failAndDiscard("cannot set the mode of", errno);
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::failAndDiscard(const char* what, int error) {
  // The error number arrives by value, so the close and unlink in here cannot change it;
  // temporary_ keeps its path for the message.
  discard();
  throwFileError(what, temporary_, error);
}

void ReplacementFile::write(std::string_view data) {
  if (finished_ || !fd_.valid()) throwFileError("cannot write to a finished", temporary_, EBADF);
  if (int error = writeAllToFd(fd_.get(), data)) failAndDiscard("cannot write", error);
}

void ReplacementFile::finish() {
  if (finished_) return;
  if (!fd_.valid()) throwFileError("cannot finish a discarded", temporary_, EBADF);
  if (::fsync(fd_.get()) != 0) failAndDiscard("cannot sync", errno);
  if (fd_.close() != 0) failAndDiscard("cannot close", errno);
  finished_ = true;
}

void ReplacementFile::renameIntoPlace() {
  finish();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) failAndDiscard("cannot rename over", errno);
  placed_ = true;
}

void ReplacementFile::commit() {
  renameIntoPlace();
  // A bare file name has an empty parent path, which open() refuses, so "." stands in for it.
  syncFolder(target_.parent_path().empty() ? fs::path(".") : target_.parent_path());
}

void ReplacementFile::discard() noexcept {
  if (fd_.valid()) fd_.close();
  if (!placed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  // Set even when nothing was renamed: a second call, such as the destructor's after a failure,
  // must not unlink a file that has since taken the name.
  placed_ = true;  // once is enough
  finished_ = true;
}

bool isReplacementTemporaryName(std::string_view name) noexcept {
  if (!name.ends_with(kTemporaryEnd)) return false;
  name.remove_suffix(kTemporaryEnd.size());
  // Two characters beyond the random part are the shortest older form: "a.AbC123.tmp" leaves "a."
  // once the end and the random part are cut off.
  if (name.size() < kRandomChars + 2) return false;
  const std::string_view random = name.substr(name.size() - kRandomChars);
  for (char c : random) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  name.remove_suffix(kRandomChars);
  // Earlier versions named them "<target>.XXXXXX.tmp".
  return name.ends_with(kTemporaryMark) || (name.size() > 1 && name.back() == '.');
}

}  // namespace narvo::core
