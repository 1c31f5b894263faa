#pragma once
#include <stdexcept>
#include <string>

namespace narvo::playback {

// A failed mpv call, with mpv's own text for its error code.
class MpvError : public std::runtime_error {
 public:
  MpvError(const std::string& what, int code);
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace narvo::playback
