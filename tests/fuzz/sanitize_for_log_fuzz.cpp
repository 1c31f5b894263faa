// sanitizeForLog: any bytes give valid UTF-8 without throwing, and a credential written after a
// masked key ("password=", "?token=", "\"senha\": ") never appears in the output, whatever
// text surrounds it.
//
// Input layout: byte 0 picks the form and key, byte 1 the separator and spacing, byte 2 where
// the rest splits into the text before and after; the secret is made of the next bytes.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "app/core/log/log_sanitizer.hpp"
#include "app/core/platform/utf8.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using narvo::fuzz::check;

namespace {

// Keys of free-text assignments, of query parameters and of JSON members.
const char* const kAssignmentKeys[] = {"username", "user", "password", "pass", "usuario", "senha", "USER", "Senha"};
const char* const kQueryKeys[] = {"username", "user", "password", "pass", "token", "Token"};
const char* const kJsonKeys[] = {"user", "username", "password", "senha", "token", "refresh_token", "refreshToken",
                                 "auth-token", "authorization", "poll_secret", "pollSecret", "code_verifier", "id_token"};
const char* const kEnds[] = {"", " ", "&", ",", ";", "\"", "\n", "#", "\t"};

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool isKey(const std::string& word) {
  for (const char* key : kAssignmentKeys)
    if (lower(word) == lower(key)) return true;
  return false;
}

template <std::size_t N>
const char* pick(const char* const (&list)[N], unsigned byte) {
  return list[byte % N];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string whole(narvo::fuzz::text(data, size));
  check(narvo::core::isWellFormedUtf8(narvo::core::sanitizeForLog(whole)), "the output is valid UTF-8");
  if (size < 4) return 0;

  // The secret: letters and digits, so no rule can end it early or read it as a separator.
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::size_t at = 3;
  std::string secret;
  while (at < size && secret.size() < 12 && data[at] != 0) secret += kAlphabet[data[at++] % 62];
  if (at < size) ++at;
  if (secret.size() < 6 || isKey(secret)) return 0;  // a bare key after "user= " is read as a key
  const std::string rest = whole.substr(at);
  const std::size_t split = rest.empty() ? 0 : data[2] % (rest.size() + 1);
  const std::string before = rest.substr(0, split), after = rest.substr(split);

  std::string credential;
  const unsigned form = data[0] % 3, choice = data[0] / 3, spacing = data[1];
  if (form == 0) {
    credential = std::string(" ") + pick(kAssignmentKeys, choice) + (spacing & 1 ? " " : "") + (spacing & 2 ? ":" : "=") +
                 (spacing & 4 ? " " : "") + (spacing & 8 ? "\t" : "") + secret;
  } else if (form == 1) {
    credential = std::string(spacing & 1 ? "&" : "?") + pick(kQueryKeys, choice) + "=" + secret;
  } else {
    // A quote before the key could close an earlier string, and then the key's own opening
    // quote is taken as that string's end: the member is then no JSON member at all.
    if (before.find('"') != std::string::npos) return 0;
    credential = std::string("\"") + pick(kJsonKeys, choice) + "\"" + (spacing & 1 ? " " : "") + ":" +
                 (spacing & 2 ? " " : "") + "\"" + secret + (spacing & 4 ? "\"" : "");
  }
  const std::string input = before + credential + pick(kEnds, spacing >> 4) + after;
  // The same letters elsewhere in the text may rightly stay.
  if (before.find(secret) != std::string::npos || after.find(secret) != std::string::npos) return 0;
  if (lower(before + after).find(lower(secret)) != std::string::npos) return 0;
  const std::string output = narvo::core::sanitizeForLog(input);
  check(output.find(secret) == std::string::npos, "a masked key's value never appears", input + "\n=> " + output);
  return 0;
}
