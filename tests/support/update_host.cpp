/*
 * Plays an update server for tests: a loopback server with test certificates, plus a fresh P-256
 * key that signs what it publishes. A manifest goes through sign and base64 into envelope, and
 * publishEnvelope makes the result the reply at the manifest's path. The client under test needs
 * publicKeyHex_ to check signatures and the connectTo entries to reach the server under its test
 * names.
 */
#include "tests/support/update_host.hpp"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace narvo::test {

namespace {
EVP_PKEY* key(void* k) { return static_cast<EVP_PKEY*>(k); }

std::string hex(const unsigned char* data, std::size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}
}  // namespace

std::vector<std::string> UpdateHost::defaultNames() {
  return {"narvo.test", "github.test", "release-assets.github.test", "objects.github.test"};
}

// Members initialise in declaration order, and each reads the one before: certificates_ uses
// names_, as the parameter is already moved from, and server_ uses certificates_. Keep their
// declarations in that order.
UpdateHost::UpdateHost(const std::filesystem::path& dir, std::vector<std::string> names)
    : names_(std::move(names)), certificates_(makeTestCertificates(dir, names_)),
      server_(std::make_unique<LoopbackServer>(certificates_)) {
  key_ = EVP_EC_gen("P-256");
  if (!key_) throw std::runtime_error("UpdateHost: no P-256 key");
  unsigned char* der = nullptr;
  // With der null, OpenSSL allocates the buffer for the DER public key, which is why it is
  // released with OPENSSL_free below.
  int length = i2d_PUBKEY(key(key_), &der);
  if (length <= 0) throw std::runtime_error("UpdateHost: no public key");
  publicKeyHex_ = hex(der, static_cast<std::size_t>(length));
  OPENSSL_free(der);
}

UpdateHost::~UpdateHost() {
  server_->stop();
  EVP_PKEY_free(key(key_));
}

std::vector<std::string> UpdateHost::connectTo(const std::vector<std::string>& extra) const {
  std::vector<std::string> out;
  auto add = [&](const std::string& name) { out.push_back(name + ":443:127.0.0.1:" + std::to_string(server_->port())); };
  for (const auto& name : names_) add(name);
  for (const auto& name : extra) add(name);
  return out;
}

// The first EVP_DigestSign call, with no buffer, reports the largest possible size; the second
// writes the signature and its real length, as DER-encoded ECDSA signatures vary in size. Signing
// the same bytes twice normally gives different results, so verify signatures rather than compare
// them.
std::string UpdateHost::sign(std::string_view bytes) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::size_t length = 0;
  std::string out;
  if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key(key_)) == 1 &&
      EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1) {
    out.resize(length);
    if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
      out.clear();
    out.resize(length);
  }
  EVP_MD_CTX_free(ctx);
  if (out.empty()) throw std::runtime_error("UpdateHost: signing failed");
  return out;
}

std::string UpdateHost::base64(std::string_view bytes) {
  // Four characters per started group of three bytes, plus the NUL that EVP_EncodeBlock writes: 5
  // bytes need 4 * 2 + 1 = 9, and the resize to the returned 8 drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Passing signedBytes that differ from the manifest yields a well-formed envelope whose signature
// does not match. Base64 text needs no JSON escaping.
std::string UpdateHost::envelope(const std::string& manifest, const std::string* signedBytes) const {
  return "{\"manifesto\":\"" + base64(manifest) + "\",\"assinatura\":\"" +
         base64(sign(signedBytes ? *signedBytes : manifest)) + "\"}";
}

void UpdateHost::publishEnvelope(const std::string& envelopeText) {
  server_->on("GET", "/download/linux/versao-linux.json", ScriptedReply{.body = envelopeText});
}

std::string UpdateHost::fileContent(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  // The same seed always gives the same bytes, and a shorter content is the start of a longer one.
  // Unsigned wrap-around is intended, and the top byte is taken because the low bits of such a
  // generator repeat quickly. Seed 0 starts at x = 1, so its first byte is 60.
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    out[i] = static_cast<char>(x >> 24);
  }
  return out;
}

std::string UpdateHost::sha256Hex(std::string_view bytes) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return hex(digest, length);
}

}  // namespace narvo::test
