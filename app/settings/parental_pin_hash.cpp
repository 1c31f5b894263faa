/*
 * Derives the text forms a PIN is stored and compared in: a salted PBKDF2 hash, the salt for it,
 * and the legacy digest. Intermediate buffers holding the PIN or raw key are overwritten before
 * release; the returned texts are left to the caller.
 */
#include "app/settings/parental_pin_hash.hpp"

#include "app/core/secure/crypto_primitives.hpp"

namespace narvo::settings {

namespace {
// Part of the legacy stored form: changing it would refuse every old PIN.
constexpr std::string_view kLegacyPinSalt = "wombat_tinkers_mist_1986";

// Covers the capacity, not just the size, so bytes beyond the current end are overwritten too.
void wipeString(std::string& s) {
  core::wipe(s.data(), s.capacity());
  s.clear();
}
}  // namespace

std::string hashParentalPin(SecretText pin, std::string salt, int iterations) {
  std::optional<core::ByteString> saltBytes = core::base64UrlDecode(salt);
  if (!saltBytes) throw core::CryptoError("the PIN salt is not base64url");
  core::ByteString key = core::pbkdf2HmacSha256(pin.text(), *saltBytes, iterations, 32);
  std::string text = core::base64UrlEncode(key);
  core::wipe(key.data(), key.size());
  return text;
}

std::string generateParentalSalt() { return core::base64UrlEncode(core::secureRandomBytes(kParentalSaltBytes)); }

std::string legacyPinDigest(std::string_view pin) {
  std::string input;
  // Reserving the full length keeps the appends from reallocating, which would leave a copy of the
  // PIN in a freed buffer that wipeString cannot reach.
  input.reserve(pin.size() + kLegacyPinSalt.size());
  input.append(pin).append(kLegacyPinSalt);
  auto digest = core::sha256(input);
  wipeString(input);
  return core::toHex(digest);
}

}  // namespace narvo::settings
