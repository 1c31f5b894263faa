#include "app/core/log/log_sanitizer.hpp"

#include <atomic>
#include <memory>
#include <vector>

#include "app/core/platform/pcre2_match_context.hpp"
#include "app/core/platform/pcre2_match_data.hpp"
#include "app/core/platform/pcre2_pattern.hpp"
#include "app/core/platform/utf8.hpp"

namespace narvo::core {

namespace {

// Every quantifier that cannot give anything useful back is possessive, and every "\w+://"
// must start a word: without that, a long run of letters would be rescanned from each of its
// positions. Neither changes what the rules match.
struct RuleSource {
  const char* pattern;
  bool caseless;
  const char* replacement;  // "$n" inserts group n
};

const RuleSource kRules[] = {
    {R"re(/(live|movie|series|timeshift)/[^/\s?#]++/[^/\s?#]++/)re", true, "/$1/***/***/"},
    {R"re((?<!\w)(\w++://[^/\s?#@]+:\d++/)[^/\s?#]++/[^/\s?#]++(?=/\d))re", false, "$1***/***"},
    {R"re((?<!\w)(\w++://[^/\s?#@:]++/)[^/\s?#]++/[^/\s?#]++)re"
     R"re((?=/\d++(?:\.\w++)?+(?:[\s?#"'<>)\]]|$)))re",
     false, "$1***/***"},
    {R"re(([?&](?:username|user|password|pass|token)=)[^&\s#"]*+)re", true, "$1***"},
    // White space after the "=" is part of the key only when no other key follows it: in
    // "user= senha: x" the empty user value must not swallow "senha:" and leave x in clear.
    {R"re((^|[\s,;])((?:username|user|password|pass|usuario|usuário|senha)\s*+[=:])re"
     R"re((?:\s++(?!(?:username|user|password|pass|usuario|usuário|senha)\s*+[=:]))?+))re"
     R"re([^\s&,;"]++)re",
     true, "$1$2***"},
    {R"re((?<!\w)(\w++://)[^/\s@]++@)re", false, "$1***@"},
    // A value cut off by the end of the text is masked too; the closing quote is put back.
    {R"re(("(?:user|username|password|senha|token|refresh_token|refreshToken|auth-token|)re"
     R"re(authorization|poll_secret|pollSecret|code_verifier|id_token)"\s*+:\s*+))re"
     R"re("(?:[^"\\]++|\\[\s\S]?+)*+(?:"|$))re",
     true, "$1\"***\""},
    {R"re(((?:auth-token|authorization)[ \t]*+:[ \t]*+)[^\r\n]++)re", true, "$1***"},
    {R"re((?<![A-Za-z0-9_-])eyJ[A-Za-z0-9_-]*+\.[A-Za-z0-9_-]++\.[A-Za-z0-9_-]*+)re", false,
     "***"},
    {R"re(([?&](?:poll_secret|refresh_token|token|code|state)=)[^&\s#"]*+)re", true, "$1***"},
    // Form bodies (OAuth token requests): the fields at the start of the text or after "&" or
    // white space.
    {R"re(((?:^|[\s&])(?:code|code_verifier|client_secret|id_token|refresh_token|state|poll_secret)=)[^&\s#"]*+)re",
     true, "$1***"},
};

constexpr const char* kMasked = "***";

struct Piece {
  std::string literal;
  int group = -1;  // >= 0: insert this group instead of the literal
};

struct Rule {
  Pcre2Pattern code;
  std::vector<Piece> replacement;
};

std::vector<Piece> parseReplacement(std::string_view text) {
  std::vector<Piece> pieces;
  std::string literal;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
      if (!literal.empty()) pieces.push_back({std::move(literal), -1});
      literal.clear();
      pieces.push_back({{}, text[++i] - '0'});
    } else {
      literal += text[i];
    }
  }
  if (!literal.empty()) pieces.push_back({std::move(literal), -1});
  return pieces;
}

struct Rules {
  std::vector<Rule> rules;
  Rules() {
    // UCP: \w, \d and \s follow Unicode properties. DOLLAR_ENDONLY: "$" is the end of the text.
    const std::uint32_t base = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY;
    for (const auto& source : kRules) {
      Rule rule;
      // Without JIT the interpreter gives the same results, only slower.
      rule.code = Pcre2Pattern::compile(source.pattern, base | (source.caseless ? PCRE2_CASELESS : 0), /*jit=*/true);
      rule.replacement = parseReplacement(source.replacement);
      rules.push_back(std::move(rule));
    }
  }
};

const Rules& compiledRules() {
  static const Rules rules;  // compiled once; matching only reads the compiled code
  return rules;
}

std::atomic<std::uint32_t> testMatchLimit{0};
std::atomic<bool> testInterpreterOnly{false};

void appendReplacement(std::string& out, const Rule& rule, const std::string& subject,
                       const PCRE2_SIZE* ovector, int groupCount) {
  for (const auto& piece : rule.replacement) {
    if (piece.group < 0) {
      out += piece.literal;
    } else if (piece.group < groupCount && ovector[2 * piece.group] != PCRE2_UNSET) {
      out.append(subject, ovector[2 * piece.group],
                 ovector[2 * piece.group + 1] - ovector[2 * piece.group]);
    }
  }
}

// Replaces every match of the rule. On a matcher failure the rest of the text is masked.
void applyRule(const Rule& rule, std::string& subject, pcre2_match_data* matchData,
               pcre2_match_context* matchContext, std::uint32_t matchOptions) {
  if (!rule.code) {
    subject = kMasked;
    return;
  }
  std::string out;
  std::size_t copied = 0;
  std::size_t offset = 0;
  bool changed = false;
  const auto* data = reinterpret_cast<PCRE2_SPTR>(subject.data());
  while (offset <= subject.size()) {
    int rc = pcre2_match(rule.code.get(), data, subject.size(), offset, matchOptions, matchData,
                         matchContext);
    if (rc == PCRE2_ERROR_NOMATCH) break;
    changed = true;
    if (rc < 0) {
      out.append(subject, copied, offset - copied);
      out += kMasked;
      copied = subject.size();
      break;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData);
    std::size_t start = ovector[0];
    std::size_t end = ovector[1];
    out.append(subject, copied, start - copied);
    appendReplacement(out, rule, subject, ovector, rc);
    copied = end;
    offset = end;
    if (end == start) {
      // An empty match: keep the next character and search after it.
      if (end >= subject.size()) break;
      std::size_t n = utf8SequenceLength(subject, end);
      out.append(subject, end, n ? n : 1);
      copied = offset = end + (n ? n : 1);
    }
  }
  if (!changed) return;
  out.append(subject, copied, std::string::npos);
  subject = std::move(out);
}

}  // namespace

std::string sanitizeForLog(std::string_view text) noexcept {
  try {
    if (text.empty()) return {};
    const Rules& rules = compiledRules();
    thread_local Pcre2MatchData matchData(8);
    if (!matchData) return kMasked;

    Pcre2MatchContext context;
    if (std::uint32_t limit = testMatchLimit.load()) {
      context = Pcre2MatchContext::create();
      if (!context) return kMasked;
      pcre2_set_match_limit(context.get(), limit);
    }

    // Checked once here rather than by the library on every search of a long line.
    std::uint32_t options = PCRE2_NO_UTF_CHECK;
    if (testInterpreterOnly.load()) options |= PCRE2_NO_JIT;

    std::string result = replaceMalformedUtf8(text);
    for (const auto& rule : rules.rules) {
      applyRule(rule, result, matchData.get(), context.get(), options);
    }
    return result;
  } catch (...) {
    return kMasked;  // short enough to need no allocation
  }
}

void setSanitizerOptionsForTesting(SanitizerTestOptions options) {
  testMatchLimit.store(options.matchLimit);
  testInterpreterOnly.store(options.interpreterOnly);
}

}  // namespace narvo::core
