#include "app/core/log/log_print_filter.hpp"

#include <memory>
#include <mutex>

#include "app/core/log/debug_print.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/platform/pcre2_match_data.hpp"
#include "app/core/platform/pcre2_pattern.hpp"

namespace narvo::core {

namespace {

// The words are ASCII, so the pattern is matched bytewise: any line, valid UTF-8 or not, can be
// tested.
constexpr const char* kPassPattern =
    "(erro|error|falha|falhou|critical|critico|critica|fatal|fail|failed|exception|stack|"
    "timeout|warn|warning|aviso|denied|forbidden|unauthorized|not permitted|security|seguranca|"
    "crash|oom|anr|img_error|ssl|handshake|certificate|host lookup|socketexception|indisponivel|"
    "invalido)";

struct PassPattern {
  Pcre2Pattern code = Pcre2Pattern::compile(kPassPattern, PCRE2_CASELESS, /*jit=*/true);
  bool matches(std::string_view text) const {
    if (!code) return true;  // never hide an error line because of our own fault
    thread_local Pcre2MatchData data(2);
    if (!data) return true;
    int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                         data.get(), nullptr);
    return rc != PCRE2_ERROR_NOMATCH;
  }
};

const PassPattern& passPattern() {
  static const PassPattern pattern;
  return pattern;
}

// ASCII white space and the Unicode spaces a trim removes (no-break, ideographic, ...).
bool isBlank(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      ++i;
      continue;
    }
    auto rest = text.substr(i);
    static constexpr std::string_view kUnicodeSpaces[] = {
        "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
        "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029",
        "\u202F", "\u205F", "\u3000", "\uFEFF"};
    bool matched = false;
    for (auto space : kUnicodeSpaces) {
      if (rest.starts_with(space)) {
        i += space.size();
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  return true;
}

struct FilterState {
  std::mutex mutex;
  bool installed = false;
  std::shared_ptr<const DebugPrintFunction> previous;
};

FilterState& state() {
  static FilterState instance;
  return instance;
}

}  // namespace

void installLogPrintFilter() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.installed) return;
  s.installed = true;
  if (!s.previous) s.previous = std::make_shared<const DebugPrintFunction>(debugPrintTarget());
  setDebugPrintTarget(logPrintFilter);
}

void logPrintFilter(std::optional<std::string_view> message,
                    std::optional<int> wrapWidth) noexcept {
  try {
    if (!message) return;
    // Trimming cannot make or break a match: no word starts or ends with white space.
    if (isBlank(*message) || !passPattern().matches(*message)) return;
    std::shared_ptr<const DebugPrintFunction> previous;
    {
      auto& s = state();
      std::lock_guard lock(s.mutex);
      previous = s.previous;
    }
    if (!previous || !*previous) return;
    std::string masked = sanitizeForLog(*message);
    (*previous)(std::string_view(masked), wrapWidth);
  } catch (...) {
  }
}

}  // namespace narvo::core
