#pragma once
// Masks credentials in any text before it is printed or sent away: the user name and password
// that IPTV servers put into stream URLs and API queries, and the backend's tokens.
#include <cstdint>
#include <string>
#include <string_view>

namespace narvo::core {

// Applies, in this order, each rule to the result of the previous one, every match replaced:
//  1. "/live|movie|series|timeshift/<user>/<pass>/" (any case) -> "/<kind>/***/***/"
//  2. "scheme://host:port/<user>/<pass>" followed by "/<digit>"  -> "scheme://host:port/***/***"
//  3. the same without a port, when the numeric segment (optionally with an extension) ends the
//     URL or is followed by white space, ?, #, a quote, <, >, ) or ]
//  4. query values of username, user, password, pass, token (any case) -> "***"
//  5. "user=", "senha:", ... at the start or after white space, comma or semicolon -> value "***"
//     (a key with an empty value never takes the next key as its value)
//  6. URL user information "scheme://<info>@" -> "scheme://***@"
//  7. string values of quoted JSON keys ("password", "token", "refresh_token", ...) -> "***"
//  8. header values after "auth-token:" and "Authorization:" (any case), to the line end
//  9. JWT-shaped strings (three base64url segments, the first starting "eyJ") -> "***"
// 10. query values of poll_secret, refresh_token, token, code, state -> "***"
// 11. form fields code, code_verifier, client_secret, id_token, refresh_token, state and
//     poll_secret at the start of the text or after "&" or white space -> value "***"
//
// Letters, digits and white space are Unicode-aware: "usuário", an ideographic space or a
// no-break space count like their ASCII kin. Bytes that are not valid UTF-8 come back as U+FFFD;
// valid text without matches comes back unchanged. Runs in time linear in the text. Should the
// matcher ever give up (a resource limit), everything from that point is replaced by "***"
// rather than passed through unmasked. Any thread; never throws.
std::string sanitizeForLog(std::string_view text) noexcept;

// Testing only. matchLimit caps the matcher's work per search (0: the library default), so tests
// can show that giving up masks instead of leaking; interpreterOnly bypasses the JIT, so tests
// can show the patterns themselves run in linear time. Any thread.
struct SanitizerTestOptions {
  std::uint32_t matchLimit = 0;
  bool interpreterOnly = false;
};
void setSanitizerOptionsForTesting(SanitizerTestOptions options);

}  // namespace narvo::core
