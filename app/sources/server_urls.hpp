#pragma once
// The address pieces that a server account's player_api and its guide share: the API base and
// the credentials query. Pure functions, any thread.
#include <string>
#include <string_view>

namespace narvo::sources {

// "username=<u>&password=<p>", both form-encoded (UTF-8; letters, digits and "-._~" kept, a
// space as "+", every other byte as %XX).
std::string credentialsQuery(std::string_view username, std::string_view password);

// The API base of a server account: its stored address as it is, scheme included. (An https
// address is never turned into http here: that would send the credentials in clear.)
std::string xtreamApiBase(std::string_view storedUrl);

// A percent-encoded query or path component decoded ("+" as a space when plusIsSpace); a "%"
// without two hexadecimal digits stays as it is.
std::string decodeQueryComponent(std::string_view text, bool plusIsSpace);

}  // namespace narvo::sources
