/*
 * Forms the manifest URL, always https; the path supplies the slash after the host.
 */
#include "app/core/update/update_configuration.hpp"

namespace narvo::core {

std::string UpdateConfiguration::manifestUrl(const PlataformaDaAtualizacao& plataforma) const {
  return "https://" + host + plataforma.caminhoDoManifesto;
}

}  // namespace narvo::core
