#include "app/core/platform/safe_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "app/core/platform/large_block.hpp"

namespace narvo::core {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

constexpr std::string_view kTemporaryMark = ".narvo-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kRandomChars = 6;

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int FileDescriptor::close() noexcept { return ::close(std::exchange(fd_, -1)); }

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
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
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
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) fail("cannot remove", file, errno);
  FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!fd.valid()) fail("cannot create", file, errno);
  const auto failAndRemove = [&file](const char* what, int error) {
    ::unlink(file.c_str());
    fail(what, file, error);
  };
  // The umask can only take bits away; this puts back exactly the mode asked for.
  if (::fchmod(fd.get(), mode) != 0) failAndRemove("cannot set the mode of", errno);
  if (int error = writeAllToFd(fd.get(), data)) failAndRemove("cannot write", error);
  if (::fsync(fd.get()) != 0) failAndRemove("cannot sync", errno);
  if (fd.close() != 0) failAndRemove("cannot close", errno);
}

ReplacementFile::ReplacementFile(fs::path target, mode_t mode) : target_(std::move(target)) {
  std::string name = target_.string() + std::string(kTemporaryMark) + "XXXXXX" + std::string(kTemporaryEnd);
  // mkostemps creates O_EXCL with 0600 and picks a name nobody holds.
  fd_ = FileDescriptor(::mkostemps(name.data(), static_cast<int>(kTemporaryEnd.size()), O_CLOEXEC));
  if (!fd_.valid()) fail("cannot create", fs::path(name), errno);
  temporary_ = name;
  // Held until the file is closed: the start-up clean-up leaves a locked file alone. Where the
  // file system has no locks the clean-up still waits for the file to be a minute old.
  (void)::flock(fd_.get(), LOCK_EX | LOCK_NB);
  if (::fchmod(fd_.get(), mode) != 0) failAndDiscard("cannot set the mode of", errno);
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::failAndDiscard(const char* what, int error) {
  discard();
  fail(what, temporary_, error);
}

void ReplacementFile::write(std::string_view data) {
  if (finished_ || !fd_.valid()) fail("cannot write to a finished", temporary_, EBADF);
  if (int error = writeAllToFd(fd_.get(), data)) failAndDiscard("cannot write", error);
}

void ReplacementFile::finish() {
  if (finished_) return;
  if (!fd_.valid()) fail("cannot finish a discarded", temporary_, EBADF);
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
  syncFolder(target_.parent_path().empty() ? fs::path(".") : target_.parent_path());
}

void ReplacementFile::discard() noexcept {
  if (fd_.valid()) fd_.close();
  if (!placed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  placed_ = true;  // once is enough
  finished_ = true;
}

void replaceFileSafely(const fs::path& target, std::string_view data, mode_t mode) {
  ReplacementFile file(target, mode);
  file.write(data);
  file.commit();
}

bool isReplacementTemporaryName(std::string_view name) noexcept {
  if (!name.ends_with(kTemporaryEnd)) return false;
  name.remove_suffix(kTemporaryEnd.size());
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
  if (!dir.valid()) fail("cannot open folder", folder, errno);
  if (::fsync(dir.get()) != 0 && errno != EINVAL) fail("cannot sync folder", folder, errno);
}

}  // namespace narvo::core
