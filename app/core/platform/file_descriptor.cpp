/*
 * Closes an owned descriptor once: giving it up leaves -1, which the destructor and move
 * assignment skip.
 */
#include "app/core/platform/file_descriptor.hpp"

#include <unistd.h>

#include <utility>

namespace narvo::core {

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

// fd_ becomes -1 before ::close runs, so the destructor cannot close a reused number.
int FileDescriptor::close() noexcept { return ::close(std::exchange(fd_, -1)); }

}  // namespace narvo::core
