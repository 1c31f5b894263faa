#pragma once
// The owners of PCRE2 handles (8-bit code units): a compiled pattern here, its match data
// (pcre2_match_data.hpp) and a match context (pcre2_match_context.hpp). A compiled pattern is only
// read by matching, so threads may share one; match data and a context belong to one thread at a
// time.
#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace narvo::core {

class Pcre2Pattern {
 public:
  Pcre2Pattern() = default;
  // Empty when PCRE2 refuses the pattern. With jit it is also compiled to machine code where the
  // library can; without, the interpreter gives the same results, only slower.
  static Pcre2Pattern compile(const char* pattern, std::uint32_t options, bool jit = false);

  explicit operator bool() const { return code_ != nullptr; }
  const pcre2_code* get() const { return code_.get(); }
  // Whether text holds a match; false for an empty pattern and on any matcher failure.
  bool finds(std::string_view text) const;

 private:
  struct Free {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
  };
  std::unique_ptr<pcre2_code, Free> code_;
};

}  // namespace narvo::core
