#pragma once
// Synchronous; any thread. Failures throw std::filesystem::filesystem_error (a std::system_error)
// naming the step and the path.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "app/core/platform/file_descriptor.hpp"

namespace narvo::core {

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

// True for the names ReplacementFile gives its temporary files ("<target>.narvo-XXXXXX.tmp"),
// and for those of earlier versions ("<target>.XXXXXX.tmp").
bool isReplacementTemporaryName(std::string_view fileName) noexcept;

}  // namespace narvo::core
