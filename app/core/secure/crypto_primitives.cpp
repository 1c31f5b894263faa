/*
 * Wraps OpenSSL's random, digest, key derivation and AES-256-GCM calls, and adds base64, hex,
 * comparison and wiping helpers. Encryption and decryption share one context setup and one layout,
 * the ciphertext followed by a 16-byte tag. A failing cipher or digest call throws CryptoError,
 * whereas data that does not authenticate or decode gives nullopt, so callers can tell bad input
 * from a broken library call. The URL-safe base64 pair translates its alphabet and relies on the
 * standard pair. Nothing here keeps state between calls.
 */
#include "app/core/secure/crypto_primitives.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

namespace narvo::core {

namespace {

// Ties the context to a unique_ptr so that it is freed on the throwing paths as well.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

constexpr std::size_t kTagSize = 16;

CipherContext gcmContext(bool encrypt, const std::array<std::uint8_t, 32>& key, const ByteString& nonce) {
  // OpenSSL takes only a pointer and would read 12 bytes whatever the vector holds, so a shorter
  // nonce has to be refused here.
  if (nonce.size() != kGcmNonceSize) throw std::invalid_argument("AES-GCM nonce must be 12 bytes");
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw CryptoError("EVP_CIPHER_CTX_new failed");
  // The default GCM nonce length is the 12 bytes used here.
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data(), encrypt ? 1 : 0) != 1)
    throw CryptoError("AES-GCM initialisation failed");
  return ctx;
}

bool inAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

ByteString secureRandomBytes(std::size_t n) {
  ByteString out(n);
  // The result must be checked: on failure the buffer could still hold its initial zeros, which
  // must not pass as random bytes.
  if (n > 0 && RAND_bytes(out.data(), static_cast<int>(n)) != 1) throw CryptoError("secure random source failed");
  return out;
}

std::array<std::uint8_t, 32> sha256(std::string_view data) {
  std::array<std::uint8_t, 32> out{};
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha256(), nullptr) != 1 || len != out.size())
    throw CryptoError("SHA-256 failed");
  return out;
}

std::array<std::uint8_t, 32> hmacSha256(const ByteString& key, std::string_view data) {
  std::array<std::uint8_t, 32> out{};
  unsigned int len = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), out.data(), &len) ||
      len != out.size())
    throw CryptoError("HMAC-SHA256 failed");
  return out;
}

ByteString aes256GcmEncrypt(const std::array<std::uint8_t, 32>& key, const ByteString& nonce, std::string_view plain) {
  CipherContext ctx = gcmContext(true, key, nonce);
  // GCM adds no padding, so the output is the text plus the tag: 5 bytes of text give 21.
  ByteString out(plain.size() + kTagSize);
  int len = 0;
  int total = 0;
  // Empty text skips the update, and the result is the tag alone, 16 bytes.
  if (!plain.empty()) {
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1)
      throw CryptoError("AES-GCM encryption failed");
    total = len;
  }
  // The tag can be fetched only after the final call has completed the computation.
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + total, &len) != 1) throw CryptoError("AES-GCM encryption failed");
  total += len;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out.data() + total) != 1)
    throw CryptoError("AES-GCM tag failed");
  out.resize(total + kTagSize);
  return out;
}

std::optional<std::string> aes256GcmDecrypt(const std::array<std::uint8_t, 32>& key, const ByteString& nonce,
                                            const ByteString& sealed) {
  // Exactly 16 bytes is valid and means empty text; anything shorter cannot contain a tag.
  if (sealed.size() < kTagSize) return std::nullopt;
  CipherContext ctx = gcmContext(false, key, nonce);
  const std::size_t cipherSize = sealed.size() - kTagSize;
  std::string plain(cipherSize, '\0');
  int len = 0;
  int total = 0;
  // The bytes produced here are not yet authenticated and must not leave the function before the
  // final call succeeds.
  if (cipherSize > 0) {
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, sealed.data(),
                          static_cast<int>(cipherSize)) != 1)
      throw CryptoError("AES-GCM decryption failed");
    total = len;
  }
  ByteString tag(sealed.end() - kTagSize, sealed.end());
  // The expected tag has to be set before the final call, which compares it with the computed one.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1)
    throw CryptoError("AES-GCM tag failed");
  if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total, &len) != 1) {
    // A mismatch means the decrypted bytes cannot be relied on, so they are cleared and the caller
    // receives nothing.
    wipe(plain.data(), plain.size());
    return std::nullopt;
  }
  plain.resize(total + len);
  return plain;
}

std::string base64Encode(std::span<const std::uint8_t> bytes) {
  // Each started group of 3 bytes becomes 4 characters, plus one for the terminating NUL that
  // OpenSSL writes. For 5 bytes that reserves 9; the returned count of 8 excludes the NUL and sets
  // the final size.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<ByteString> base64Decode(std::string_view text) {
  // OpenSSL's decoder trims white space and keeps the padding's zero bytes: the strict form is
  // checked here first.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t pad = 0;
  // A non-empty text has at least 4 characters by now, so looking at the second to last is in
  // range.
  if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  // Only the counted padding is exempt, so an "=" anywhere else makes the text invalid.
  if (!std::all_of(text.begin(), text.end() - static_cast<std::ptrdiff_t>(pad), inAlphabet)) return std::nullopt;
  ByteString out(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // The decoder counts padding as zero bytes: "TQ==" yields 3, and taking off its 2 padding
  // characters leaves the single byte "M".
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

std::string base64UrlEncode(std::span<const std::uint8_t> bytes, Base64Padding padding) {
  std::string out = base64Encode(bytes);
  std::replace(out.begin(), out.end(), '+', '-');
  std::replace(out.begin(), out.end(), '/', '_');
  // For empty text the search returns npos, and npos + 1 wraps to 0, so the erase is still valid.
  if (padding == Base64Padding::dropped) out.erase(out.find_last_not_of('=') + 1);
  return out;
}

std::optional<ByteString> base64UrlDecode(std::string_view text) {
  std::string standard(text);
  for (char& c : standard) {
    // The two characters of the standard alphabet are refused, since after translation they could
    // not be told from "-" and "_".
    if (c == '+' || c == '/') return std::nullopt;
    if (c == '-') c = '+';
    else if (c == '_') c = '/';
  }
  // A lone leftover character carries 6 bits, less than one byte, so no padding could complete it.
  // Other lengths are filled up: "TQ" becomes "TQ==", while text that already has its padding
  // passes unchanged.
  if (standard.size() % 4 == 1) return std::nullopt;
  while (standard.size() % 4 != 0) standard += '=';
  return base64Decode(standard);
}

// The iteration count and salt are not stored in the result, so the caller must keep both to
// derive the same bytes again.
ByteString pbkdf2HmacSha256(std::string_view password, const ByteString& salt, int iterations, std::size_t length) {
  ByteString out(length);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), static_cast<int>(length), out.data()) != 1)
    throw CryptoError("PBKDF2-HMAC-SHA256 failed");
  return out;
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
  // Different lengths return at once, so only the contents are compared in constant time. The
  // empty case avoids passing possibly null pointers on.
  return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

std::string toHex(const std::uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // The high half comes first, so 0x1f is written as "1f".
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

void wipe(void* data, std::size_t size) {
  // A plain memset on a buffer about to go out of use may be optimised away; OPENSSL_cleanse is
  // made not to be.
  if (data && size) OPENSSL_cleanse(data, size);
}

}  // namespace narvo::core
