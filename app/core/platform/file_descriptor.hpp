#pragma once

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

}  // namespace narvo::core
