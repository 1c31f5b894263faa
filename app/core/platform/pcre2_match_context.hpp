#pragma once
// A PCRE2 match context (8-bit code units); one thread at a time.
#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <memory>

namespace narvo::core {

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
