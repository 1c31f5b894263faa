#include "app/core/platform/safe_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "app/core/platform/file_descriptor.hpp"
#include "app/core/platform/file_error.hpp"
#include "app/core/platform/large_block.hpp"
#include "app/core/platform/replacement_file.hpp"

namespace narvo::core {

namespace fs = std::filesystem;
using detail::throwFileError;

int writeAllToFd(int fd, std::string_view data) noexcept {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::optional<std::string> readWholeFile(const fs::path& file, int& error) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer before the check below; it
  // changes nothing for a regular file.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    error = errno;
    return std::nullopt;
  }
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) {
    error = errno;
    return std::nullopt;
  }
  // A FIFO or a device could block or never end.
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return std::nullopt;
  }
  // Straight into the text, sized by the file (one byte more, to meet its end without growing);
  // a file that grows meanwhile is read on to its end.
  std::string text;
  std::size_t size = 0;
  const auto room = static_cast<std::size_t>(st.st_size) + 1;
  text.reserve(room);
  if (room >= kLargeBlockBytes) adviseHugePages(text.data(), room);
  text.resize(room);
  for (;;) {
    if (size == text.size()) text.resize(text.size() * 2);
    const ssize_t n = ::read(fd.get(), text.data() + size, text.size() - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return std::nullopt;
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  text.resize(size);
  return text;
}

void writeFlushedFile(const fs::path& file, std::string_view data, mode_t mode) {
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) throwFileError("cannot remove", file, errno);
  FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!fd.valid()) throwFileError("cannot create", file, errno);
  const auto failAndRemove = [&file](const char* what, int error) {
    ::unlink(file.c_str());
    throwFileError(what, file, error);
  };
  // The umask can only take bits away; this puts back exactly the mode asked for.
  if (::fchmod(fd.get(), mode) != 0) failAndRemove("cannot set the mode of", errno);
  if (int error = writeAllToFd(fd.get(), data)) failAndRemove("cannot write", error);
  if (::fsync(fd.get()) != 0) failAndRemove("cannot sync", errno);
  if (fd.close() != 0) failAndRemove("cannot close", errno);
}

void replaceFileSafely(const fs::path& target, std::string_view data, mode_t mode) {
  ReplacementFile file(target, mode);
  file.write(data);
  file.commit();
}

std::size_t removeStaleTemporaryFiles(const fs::path& folder, std::chrono::seconds minAge,
                                      const std::function<bool(std::string_view)>& isTemporary) {
  std::size_t removed = 0;
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (!(isTemporary ? isTemporary(name) : isReplacementTemporaryName(name))) continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
    const auto written = fs::last_write_time(path, typeError);
    if (typeError || now - written <= minAge) continue;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) continue;
    // A writer holds the lock while the file is open.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

void syncFolder(const fs::path& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) throwFileError("cannot open folder", folder, errno);
  if (::fsync(dir.get()) != 0 && errno != EINVAL) throwFileError("cannot sync folder", folder, errno);
}

}  // namespace narvo::core
