#pragma once
// The one owner of PCRE2 handles (8-bit code units): a compiled pattern, its match data and a
// match context. A compiled pattern is only read by matching, so threads may share one; match
// data and a context belong to one thread at a time.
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

class Pcre2MatchData {
 public:
  // Room for the pattern's groups.
  explicit Pcre2MatchData(const Pcre2Pattern& pattern)
      : data_(pattern ? pcre2_match_data_create_from_pattern(pattern.get(), nullptr) : nullptr) {}
  // Room for `pairs` offset pairs (the whole match and pairs - 1 groups).
  explicit Pcre2MatchData(std::uint32_t pairs) : data_(pcre2_match_data_create(pairs, nullptr)) {}

  explicit operator bool() const { return data_ != nullptr; }
  pcre2_match_data* get() const { return data_.get(); }

 private:
  struct Free {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
  };
  std::unique_ptr<pcre2_match_data, Free> data_;
};

class Pcre2MatchContext {
 public:
  Pcre2MatchContext() = default;  // none: the library's defaults
  static Pcre2MatchContext create() {
    Pcre2MatchContext c;
    c.context_.reset(pcre2_match_context_create(nullptr));
    return c;
  }

  explicit operator bool() const { return context_ != nullptr; }
  pcre2_match_context* get() const { return context_.get(); }

 private:
  struct Free {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
  };
  std::unique_ptr<pcre2_match_context, Free> context_;
};

}  // namespace narvo::core
