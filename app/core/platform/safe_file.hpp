#pragma once
// Careful file writing for files that must never be seen half written: a fresh temporary file
// (ReplacementFile, replacement_file.hpp) flushed to disk, renamed over the old one by the caller,
// then the folder synced. Synchronous; any thread. Failures throw
// std::filesystem::filesystem_error (a std::system_error) naming the step and the path.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace narvo::core {

// Writes all of `data`, retrying interrupted writes. 0, or the errno of the write that failed.
int writeAllToFd(int fd, std::string_view data) noexcept;

// The whole of a regular file; nullopt with `error` set to the errno otherwise (EISDIR for a
// folder, EINVAL for anything else that is not a regular file, ENOENT when it does not exist).
std::optional<std::string> readWholeFile(const std::filesystem::path& file, int& error);

// Creates `file` afresh with `data`, mode exactly `mode` whatever the umask, flushed to disk.
// A leftover at that name is removed first, so the O_EXCL | O_NOFOLLOW create makes a file of
// our own mode and never follows a link left in its place. On failure the file is removed.
void writeFlushedFile(const std::filesystem::path& file, std::string_view data, mode_t mode = 0600);

// The whole replacement in one call: write, flush, close, rename, folder sync.
void replaceFileSafely(const std::filesystem::path& target, std::string_view data, mode_t mode = 0600);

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
