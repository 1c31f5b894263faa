#pragma once
// The parental PIN's stored forms: the PBKDF2 hash (version 2) with its salt, and the legacy
// digest that an old PIN is accepted in once, to be upgraded. Pure functions, any thread.
#include <string>
#include <string_view>

#include "app/core/secure/crypto_primitives.hpp"

namespace narvo::settings {

inline constexpr int kParentalPinIterations = 100000;
inline constexpr std::size_t kParentalSaltBytes = 16;

// A copy of a secret text (a PIN) whose buffer is wiped when it is destroyed and when it is
// moved from, so copies handed to a worker do not linger in freed memory.
class SecretText {
 public:
  SecretText() = default;
  // Takes the text and wipes the given string's buffer.
  explicit SecretText(std::string&& text);
  SecretText(const SecretText& other) : text_(other.text_) {}
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(const SecretText&) = delete;
  SecretText& operator=(SecretText&&) = delete;
  ~SecretText();
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// PBKDF2-HMAC-SHA256 over the PIN's UTF-8 bytes and the base64url-decoded salt, 32 bytes,
// written as base64url with padding (44 characters). Throws core::CryptoError when the salt is
// not base64url or the library fails. Slow by design: run it on the CPU pool.
std::string hashParentalPin(SecretText pin, std::string salt, int iterations);
// 16 bytes from the secure generator as base64url with padding (24 characters).
std::string generateParentalSalt();
// SHA-256 of the PIN followed by the fixed application salt, as 64 lower-case hex digits.
std::string legacyPinDigest(std::string_view pin);

}  // namespace narvo::settings
