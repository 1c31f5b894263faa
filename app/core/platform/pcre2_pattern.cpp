/*
 * Compiles patterns into owned handles and runs single searches, with new match data for each call
 * so that a shared pattern is only read.
 */
#include "app/core/platform/pcre2_pattern.hpp"

#include "app/core/platform/pcre2_match_data.hpp"

namespace narvo::core {

Pcre2Pattern Pcre2Pattern::compile(const char* pattern, std::uint32_t options, bool jit) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  Pcre2Pattern compiled;
  compiled.code_.reset(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, options, &error, &offset, nullptr));
  if (jit && compiled.code_) pcre2_jit_compile(compiled.code_.get(), PCRE2_JIT_COMPLETE);
  return compiled;
}

bool Pcre2Pattern::finds(std::string_view text) const {
  if (!code_) return false;
  const Pcre2MatchData match(*this);
  if (!match) return false;
  // A match gives 1 or more here, as the match data has room for the pattern's groups.
  return pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.get(), nullptr) >=
         0;
}

}  // namespace narvo::core
