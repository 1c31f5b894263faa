#pragma once
// Careful file writing for files that must never be seen half written: a fresh temporary file
// flushed to disk, renamed over the old one by the caller, then the folder synced. Synchronous;
// any thread. Failures throw std::filesystem::filesystem_error (a std::system_error) naming
// the step and the path.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace narvo::core {

// Owns one file descriptor and closes it on scope exit. Some file systems report deferred
// write errors only from close(), so a writer calls close() itself and checks it.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  // ::close's result, errno as it left it; the descriptor is given up either way.
  int close() noexcept;

 private:
  int fd_;
};

// Writes all of `data`, retrying interrupted writes. 0, or the errno of the write that failed.
int writeAllToFd(int fd, std::string_view data) noexcept;

// The whole of a regular file; nullopt with `error` set to the errno otherwise (EISDIR for a
// folder, EINVAL for anything else that is not a regular file, ENOENT when it does not exist).
std::optional<std::string> readWholeFile(const std::filesystem::path& file, int& error);

// Creates `file` afresh with `data`, mode exactly `mode` whatever the umask, flushed to disk.
// A leftover at that name is removed first, so the O_EXCL | O_NOFOLLOW create makes a file of
// our own mode and never follows a link left in its place. On failure the file is removed.
void writeFlushedFile(const std::filesystem::path& file, std::string_view data, mode_t mode = 0600);

// The new contents of `target`, written under a private temporary name of its own beside it
// ("<target>.narvo-<random>.tmp", created O_EXCL with exactly `mode`), so two writers of one
// target never mix their bytes and a reader never sees half a file. finish() flushes the data
// to disk and closes the file, checking both; renameIntoPlace() then puts it over `target`. Any
// failure removes the temporary file, as does destruction before the rename: a failed write or
// close never leaves a truncated file in place. The file is locked (flock) while it is open, so
// a clean-up never takes a file that is being written. Any thread, one at a time.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::filesystem::path target, mode_t mode = 0600);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void write(std::string_view data);
  // fsync and close; the complete file is under temporaryPath().
  void finish();
  // finish() when not done yet, then rename over the target. The folder is not synced: a
  // caller that needs the rename to survive a crash calls syncFolder() (commit() does).
  void renameIntoPlace();
  // renameIntoPlace() and syncFolder().
  void commit();
  // Removes the temporary file (nothing once renamed). Never throws.
  void discard() noexcept;

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporaryPath() const { return temporary_; }

 private:
  [[noreturn]] void failAndDiscard(const char* what, int error);

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  FileDescriptor fd_;
  bool finished_ = false;
  bool placed_ = false;
};

// The whole replacement in one call: write, flush, close, rename, folder sync.
void replaceFileSafely(const std::filesystem::path& target, std::string_view data, mode_t mode = 0600);

// True for the names ReplacementFile gives its temporary files ("<target>.narvo-XXXXXX.tmp"),
// and for those of earlier versions ("<target>.XXXXXX.tmp").
bool isReplacementTemporaryName(std::string_view fileName) noexcept;

// What a crash left: removes the folder's temporary files (direct entries, plain files only;
// isReplacementTemporaryName unless `isTemporary` is given) last modified more than `minAge` ago
// and not locked by a writer. Returns how many went. A folder that cannot be read gives 0; a
// file that cannot be removed is skipped. Blocking: run it on the I/O pool.
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder,
                                      std::chrono::seconds minAge = std::chrono::minutes(1),
                                      const std::function<bool(std::string_view)>& isTemporary = {});

// Syncs `folder` so that a rename inside it survives a crash. A file system that cannot sync
// folders (EINVAL) is taken as done.
void syncFolder(const std::filesystem::path& folder);

}  // namespace narvo::core
