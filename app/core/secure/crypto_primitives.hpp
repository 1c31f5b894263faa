#pragma once
// The few cryptographic operations the secure store and the device id need (OpenSSL inside).
// Any thread. Every function throws CryptoError when the library fails, except
// aes256GcmDecrypt, which reports a failed tag check as nullopt.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace narvo::core {

// AES-GCM nonces are 12 bytes, the size the mode is defined for.
inline constexpr std::size_t kGcmNonceSize = 12;

using ByteString = std::vector<std::uint8_t>;

class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// n bytes from the operating system's secure generator.
ByteString secureRandomBytes(std::size_t n);

std::array<std::uint8_t, 32> sha256(std::string_view data);
std::array<std::uint8_t, 32> hmacSha256(const ByteString& key, std::string_view data);

// AES-256-GCM with a 128-bit tag and no associated data; the output is the ciphertext followed
// by the tag. key: 32 bytes; nonce: 12 bytes (std::invalid_argument otherwise).
ByteString aes256GcmEncrypt(const std::array<std::uint8_t, 32>& key, const ByteString& nonce, std::string_view plain);
// nullopt when the input is shorter than a tag or the tag does not match.
std::optional<std::string> aes256GcmDecrypt(const std::array<std::uint8_t, 32>& key, const ByteString& nonce,
                                            const ByteString& sealed);

// Standard alphabet, with padding (OpenSSL's codec).
std::string base64Encode(std::span<const std::uint8_t> bytes);
// Strict: standard alphabet, length a multiple of 4, padding only at the end, no white space.
std::optional<ByteString> base64Decode(std::string_view text);

enum class Base64Padding { kept, dropped };
// The URL-safe alphabet ("-" and "_" for "+" and "/"), with padding unless dropped.
std::string base64UrlEncode(std::span<const std::uint8_t> bytes, Base64Padding padding = Base64Padding::kept);
// URL-safe alphabet; the padding may be left out.
std::optional<ByteString> base64UrlDecode(std::string_view text);

// PBKDF2 with HMAC-SHA256 (PKCS5_PBKDF2_HMAC): `length` bytes derived from password and salt.
ByteString pbkdf2HmacSha256(std::string_view password, const ByteString& salt, int iterations, std::size_t length);

// Equal sizes and equal bytes, in time that does not depend on where they differ (CRYPTO_memcmp).
bool constantTimeEqual(std::string_view a, std::string_view b);

// Lower-case hexadecimal, two digits per byte.
std::string toHex(const std::uint8_t* data, std::size_t size);
template <class Bytes>
std::string toHex(const Bytes& bytes) {
  return toHex(bytes.data(), bytes.size());
}

// Overwrites memory that held key material, in a way the compiler cannot drop.
void wipe(void* data, std::size_t size);

}  // namespace narvo::core
