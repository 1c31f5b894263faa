#pragma once
// Fetching and installing an update: the updates folder and its clean-up, the resumable
// download over an allow-listed https chain (redirects followed here, one hop at a time), the
// digest pass, and the replacement of the AppImage with the detached restart.
#include <sys/types.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/task.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/core/update/manifesto_da_atualizacao.hpp"
#include "app/core/update/plataforma_da_atualizacao.hpp"
#include "app/core/update/update_configuration.hpp"

namespace narvo::core {

// "<application support>/atualizacoes", created 0700 when missing.
std::filesystem::path pastaDeAtualizacoes();

// Deletes from `pasta` (not its subfolders) every file that is not an update file, complete or
// partial, of a build above `buildAtual`. Errors are ignored. Blocking.
void limparArquivosAntigos(const std::filesystem::path& pasta, const PlataformaDaAtualizacao& plataforma,
                           std::int64_t buildAtual);

// The download's settings: limits, the allow-list and the transport.
struct BaixadorDaAtualizacao {
  HttpTransport* transporte = nullptr;  // HttpTransport::shared() when null
  UpdateConfiguration configuracao;
  PlataformaDaAtualizacao plataforma;
  std::chrono::milliseconds limiteDeConexao{15'000};
  std::chrono::milliseconds limiteDeRecepcao{60'000};  // also the idle limit between chunks
  HttpTransport& transport() const { return transporte ? *transporte : HttpTransport::shared(); }
};

using UpdateProgress = std::function<void(double fracao)>;

// Status 206 and a trimmed content-range "bytes <offset>-<size-1>/<size or *>".
bool isExactContentRange(int status, const std::optional<std::string>& contentRange, std::uint64_t offset,
                         std::uint64_t size);
// ENOSPC / 112, or a message with "No space left".
bool isDiskFullError(const std::exception_ptr& error);
// A time-out, no connection, a broken transfer: the partial file is worth keeping.
bool isNetworkError(const std::exception_ptr& error);
std::uint64_t fileSizeOrZero(const std::filesystem::path& file);
void apagarSemErro(const std::filesystem::path& file);
// Lower-case hex SHA-256 of a file, read in 1 MiB pieces. Blocking; throws on read errors.
std::string sha256DoArquivo(const std::filesystem::path& file);

// Downloads url into `<arquivo>.parcial` (resuming it when a server honours the range),
// checks size and digest and renames it to `arquivo`. Errors: ErroDaAtualizacao ("manifesto",
// "download", "tamanho", "sha256", "espaco"), HttpError, OperationCancelled.
Task<std::filesystem::path> baixarComRetomada(BaixadorDaAtualizacao baixador, CancellationToken cancel,
                                              std::filesystem::path arquivo, UpdateProgress progresso,
                                              std::string sha256Esperado, std::uint64_t tamanhoEsperado,
                                              std::string url);

// Hands every 2xx body piece of the final reply to `sink`; see baixarComRetomada.
struct UpdateRequest {
  std::uint64_t offset = 0;
  BodySink sink;
  HeadersCheck checkHeaders;  // runs on the final (non-redirect) reply
  ProgressReport progress;
  std::optional<std::uint64_t> maxBodyBytes;
};
// At most 6 requests; every URL must pass hostPermitido ("manifesto"); a redirect without a
// location, or the sixth redirect, is "download". Returns the final reply (its body already
// streamed to the sink).
Task<TransportReply> pedirComRedirecionamentos(BaixadorDaAtualizacao baixador, std::string url,
                                               UpdateRequest pedido, CancellationToken cancel);

// Whole download of a manifest's build into `pasta`: foreign files go, a complete verified file
// is reused, the free space must hold the rest plus 64 MiB (unknown free space skips the test).
using EspacoLivre = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;
Task<std::filesystem::path> baixarAtualizacao(BaixadorDaAtualizacao baixador, ManifestoDaAtualizacao manifesto,
                                              std::filesystem::path pasta, EspacoLivre espacoLivre,
                                              CancellationToken cancel, UpdateProgress progresso);

// --- Install ---

using Ambiente = std::map<std::string, std::string>;
// The process environment.
Ambiente ambienteDoProcesso();
// APPIMAGE when it starts with "/" and ends with ".AppImage".
std::optional<std::filesystem::path> caminhoDoAppImage(const Ambiente& ambiente);
bool estaEmAppImage();

// Starts argv[0] with argv detached (own session, no inherited descriptors, stdio on
// /dev/null) and returns its pid; throws std::system_error when it cannot.
using ProcessLauncher = std::function<void(const std::vector<std::string>& argv)>;
pid_t iniciarProcessoDesacoplado(const std::vector<std::string>& argv);

// The restart command: the fixed script text, then the pid and the AppImage as arguments.
inline constexpr const char* kScriptDeReinicio =
    "i=0; while kill -0 \"$1\" 2>/dev/null && [ \"$i\" -lt 150 ]; do sleep 0.2; i=$((i+1)); done; exec \"$2\"";
std::vector<std::string> comandoDeReinicio(pid_t pid, const std::filesystem::path& appImage);

struct InstallOptions {
  std::optional<Ambiente> environment;  // the process environment when absent
  ProcessLauncher launch;               // iniciarProcessoDesacoplado when empty
  std::optional<pid_t> pid;             // getpid() when absent
};
// Copies the verified update file to "<AppImage>.novo" (a file of our own, O_EXCL|O_NOFOLLOW),
// checks that copy's size and digest, makes it 0755, renames it over the AppImage, syncs the
// folder and starts the restart script. Any failure is "instalador" (the staged copy removed).
// Blocking.
void substituirEReiniciar(const std::filesystem::path& arquivo, std::uint64_t tamanho, const std::string& sha256,
                          const InstallOptions& opcoes = {});

}  // namespace narvo::core
