#pragma once
// The client that fetches and checks the signed manifest and downloads and installs a build.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/task.hpp"
#include "app/core/update/baixador_da_atualizacao.hpp"
#include "app/core/update/manifesto_da_atualizacao.hpp"
#include "app/core/update/plataforma_da_atualizacao.hpp"
#include "app/core/update/update_configuration.hpp"

namespace narvo::core {

// What the client reaches outside itself; empty members take the process's own.
struct UpdateCollaborators {
  std::function<std::int64_t()> readBuild;                          // lerBuildAtual
  std::function<std::filesystem::path()> folder;                    // pastaDeAtualizacoes
  std::function<Task<std::optional<std::string>>()> deviceId;       // stableDeviceId
  std::function<std::int64_t()> nowMs;                              // the wall clock
  EspacoLivre freeSpace;                                            // freeBytes
  // Replaces the AppImage with the verified file and starts the restart (blocking, I/O pool).
  std::function<void(const std::filesystem::path&, std::uint64_t, const std::string&)> installer;
  std::function<bool()> inAppImage;                                 // estaEmAppImage
};

// Keeps no state between calls. Main thread.
class ClienteDeAtualizacao {
 public:
  explicit ClienteDeAtualizacao(UpdateConfiguration configuracao = configuracaoDaAtualizacaoDoBuild(),
                                UpdateCollaborators colaboradores = {}, HttpTransport* transporte = nullptr);

  // Whether a check can run at all: inside an AppImage, with the signing key configured.
  bool podeConsultar() const;
  // The offered manifest; nullopt when no check can run (no request is made), for a build not
  // newer than the running one, or outside the roll-out. ErroDaAtualizacao ("envelope",
  // "assinatura", "manifesto", "vencido") or HttpError otherwise.
  Task<std::optional<ManifestoDaAtualizacao>> buscarManifesto();
  Task<bool> dentroDaDistribuicao(ManifestoDaAtualizacao manifesto);
  Task<std::filesystem::path> baixar(ManifestoDaAtualizacao manifesto, CancellationToken cancel,
                                     UpdateProgress progresso);
  // "instalador" when the file is gone; otherwise the installer.
  Task<void> instalar(std::filesystem::path arquivo, ManifestoDaAtualizacao manifesto);
  // Stale files of the updates folder go; never fails.
  Task<void> limparArquivosAntigos();

  const UpdateConfiguration& configuracao() const { return baixador_.configuracao; }
  const PlataformaDaAtualizacao& plataforma() const { return baixador_.plataforma; }

 private:
  BaixadorDaAtualizacao baixador_;
  UpdateCollaborators deps_;
};

}  // namespace narvo::core
