#pragma once
// A loopback update host: an https LoopbackServer whose certificate (from a test CA) names the
// allow-listed test hosts, and a P-256 signing key made for this run, so tests publish signed
// and tampered envelopes and AppImage-named files. Clients reach it through connect-to entries
// that map "<name>:443" to the server's ephemeral port.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/http_server.hpp"

namespace narvo::test {

class UpdateHost {
 public:
  // names[0] is the update host; all of them are served (the allow-list of the tests).
  static std::vector<std::string> defaultNames();
  explicit UpdateHost(const std::filesystem::path& dir, std::vector<std::string> names = defaultNames());
  ~UpdateHost();
  UpdateHost(const UpdateHost&) = delete;
  UpdateHost& operator=(const UpdateHost&) = delete;

  LoopbackServer& server() { return *server_; }
  const std::vector<std::string>& names() const { return names_; }
  const std::string& host() const { return names_.front(); }
  const std::string& caFile() const { return certificates_.caFile; }
  // Hex of the DER SubjectPublicKeyInfo of the signing key (182 digits).
  const std::string& publicKeyHex() const { return publicKeyHex_; }
  // "<name>:443:127.0.0.1:<port>" for every name and for `extra` ones (foreign hosts).
  std::vector<std::string> connectTo(const std::vector<std::string>& extra = {}) const;
  // Points an update configuration at this host: its name, the allow-list, the signing key, the
  // test CA and the connect-to entries.
  template <class Configuration>
  void configure(Configuration& c) const {
    c.host = host();
    c.allowedHosts = names();
    c.publicKey = publicKeyHex();
    c.caFile = caFile();
    c.connectTo = connectTo();
  }

  // A DER ECDSA P-256 / SHA-256 signature of the bytes.
  std::string sign(std::string_view bytes) const;
  // {"manifesto": base64(manifest), "assinatura": base64(signature)}; the signature over
  // `signedBytes` when given (a tampered envelope), else over the manifest itself.
  std::string envelope(const std::string& manifest, const std::string* signedBytes = nullptr) const;
  void publishEnvelope(const std::string& envelopeText);

  // Deterministic file content, and its lower-case hex SHA-256.
  static std::string fileContent(std::size_t size, unsigned seed = 1);
  static std::string sha256Hex(std::string_view bytes);
  static std::string base64(std::string_view bytes);

 private:
  std::vector<std::string> names_;
  TestCertificates certificates_;
  std::unique_ptr<LoopbackServer> server_;
  void* key_ = nullptr;  // EVP_PKEY
  std::string publicKeyHex_;
};

}  // namespace narvo::test
