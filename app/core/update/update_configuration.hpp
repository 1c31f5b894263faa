#pragma once
#include <string>
#include <vector>

#include "app/core/update/plataforma_da_atualizacao.hpp"

namespace narvo::core {

// Where updates come from; the release build's values are build settings (README), tests
// inject their own. No private key is ever part of the program.
struct UpdateConfiguration {
  std::string host;                       // the update host of the manifest URL
  std::vector<std::string> allowedHosts;  // the allow-list (four names in a release build)
  std::string publicKey;                  // hex of the DER SubjectPublicKeyInfo (182 digits)
  // Tests only: trust this CA bundle and dial these connect-to entries (HttpTransport).
  std::string caFile;
  std::vector<std::string> connectTo;

  std::string manifestUrl(const PlataformaDaAtualizacao& plataforma) const;
};

}  // namespace narvo::core
