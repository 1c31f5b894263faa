#pragma once
// The parental PIN's stored forms: the PBKDF2 hash (version 2) with its salt, and the legacy
// digest that an old PIN is accepted in once, to be upgraded. Pure functions, any thread.
#include <cstddef>
#include <string>
#include <string_view>

#include "app/settings/secret_text.hpp"

namespace narvo::settings {

inline constexpr int kParentalPinIterations = 100000;
inline constexpr std::size_t kParentalSaltBytes = 16;

// PBKDF2-HMAC-SHA256 over the PIN's UTF-8 bytes and the base64url-decoded salt, 32 bytes,
// written as base64url with padding (44 characters). Throws core::CryptoError when the salt is
// not base64url or the library fails. Slow by design: run it on the CPU pool.
std::string hashParentalPin(SecretText pin, std::string salt, int iterations);
// 16 bytes from the secure generator as base64url with padding (24 characters).
std::string generateParentalSalt();
// SHA-256 of the PIN followed by the fixed application salt, as 64 lower-case hex digits.
std::string legacyPinDigest(std::string_view pin);

}  // namespace narvo::settings
