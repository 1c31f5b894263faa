/*
 * Holds the platform's strings from which the manifest URL and the update file name are built; the
 * defaults describe Linux.
 */
#pragma once
#include <cstdint>
#include <string>

namespace narvo::core {

// The platform's update files.
struct PlataformaDaAtualizacao {
  std::string chave = "linux";
  std::string caminhoDoManifesto = "/download/linux/versao-linux.json";
  std::string extensao = ".AppImage";
  std::string prefixo = "Narvo-Player-";

  // "Narvo-Player-<build>.AppImage"
  std::string nomeDoArquivo(std::int64_t build) const;
};

}  // namespace narvo::core
