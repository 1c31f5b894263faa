/*
 * Wraps an OpenSSL digest context, held as a void pointer so that the header needs no OpenSSL
 * types. The constructor leaves it ready for data, update feeds it, and finish prepares it for the
 * next digest.
 */
#include "app/core/secure/sha256_stream.hpp"

#include <openssl/evp.h>

#include "app/core/secure/crypto_primitives.hpp"

namespace narvo::core {

Sha256Stream::Sha256Stream() : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr) != 1) {
    // A throwing constructor never reaches the destructor, so the context is freed here;
    // EVP_MD_CTX_free accepts null.
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
    throw CryptoError("SHA-256 failed");
  }
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Sha256Stream::update(std::string_view data) {
  if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data.data(), data.size()) != 1)
    throw CryptoError("SHA-256 failed");
}

std::array<std::uint8_t, 32> Sha256Stream::finish() {
  auto* ctx = static_cast<EVP_MD_CTX*>(context_);
  std::array<std::uint8_t, 32> out{};
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx, out.data(), &len) != 1 || len != out.size() ||
      EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1)
    throw CryptoError("SHA-256 failed");
  return out;
}

}  // namespace narvo::core
