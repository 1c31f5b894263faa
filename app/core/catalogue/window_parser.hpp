#pragma once
// The parser state a JSON kernel keeps between the windows of a list. Private to app/core/catalogue.

namespace narvo::core::json_kernel {

// A parser one thread keeps from one window of a list to the next (its buffers are sized once).
class WindowParser {
 public:
  virtual ~WindowParser() = default;
};

}  // namespace narvo::core::json_kernel
