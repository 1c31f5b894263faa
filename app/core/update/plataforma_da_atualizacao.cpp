/*
 * Joins prefix, decimal build number and extension: by default build 42 gives
 * "Narvo-Player-42.AppImage".
 */
#include "app/core/update/plataforma_da_atualizacao.hpp"

namespace narvo::core {

std::string PlataformaDaAtualizacao::nomeDoArquivo(std::int64_t build) const {
  return prefixo + std::to_string(build) + extensao;
}

}  // namespace narvo::core
