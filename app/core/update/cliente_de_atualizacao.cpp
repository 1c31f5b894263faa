/*
 * Runs the update check and hands its result on to the download and install steps. buscarManifesto
 * fetches a size-capped envelope, has verificarEnvelope check it, then drops a manifest that is
 * expired, not newer or outside the roll-out. The caller passes the surviving manifest to baixar,
 * and later to instalar together with the downloaded file. The constructor fills every empty
 * collaborator, so the methods call them without a test.
 */
#include "app/core/update/cliente_de_atualizacao.hpp"

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/core/async/clock.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/identity/device_identity.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/platform/utf8.hpp"
#include "app/core/update/erro_da_atualizacao.hpp"
#include "app/core/version/application_info.hpp"

namespace narvo::core {

namespace fs = std::filesystem;

namespace {

// The envelope as it arrives, refused past its cap before anything decodes it.
struct BoundedBody {
  // Guards texto, which the sink appends to and buscarManifesto moves out after the reply is in.
  std::mutex mutex;
  std::string texto;
};

void instalarNoSistema(const fs::path& arquivo, std::uint64_t tamanho, const std::string& sha256) {
  substituirEReiniciar(arquivo, tamanho, sha256);
}

}  // namespace

ClienteDeAtualizacao::ClienteDeAtualizacao(UpdateConfiguration configuracao, UpdateCollaborators deps,
                                           HttpTransport* transporte)
    : deps_(std::move(deps)) {
  baixador_.transporte = transporte;
  baixador_.configuracao = std::move(configuracao);
  if (!deps_.readBuild) deps_.readBuild = lerBuildAtual;
  if (!deps_.folder) deps_.folder = pastaDeAtualizacoes;
  if (!deps_.deviceId) deps_.deviceId = [] { return stableDeviceId(); };
  if (!deps_.nowMs) {
    deps_.nowMs = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(defaultClock().wallNow().time_since_epoch()).count();
    };
  }
  if (!deps_.freeSpace) deps_.freeSpace = [](const fs::path& p) { return freeBytes(p); };
  if (!deps_.installer) deps_.installer = instalarNoSistema;
  if (!deps_.inAppImage) deps_.inAppImage = estaEmAppImage;
}

bool ClienteDeAtualizacao::podeConsultar() const {
  return deps_.inAppImage() && !baixador_.configuracao.publicKey.empty();
}

Task<std::optional<ManifestoDaAtualizacao>> ClienteDeAtualizacao::buscarManifesto() {
  if (!podeConsultar()) co_return std::nullopt;
  const auto& config = baixador_.configuracao;
  // Shared with the sink's lambda, so the buffer lives as long as either the coroutine or the
  // request still holds it.
  auto corpo = std::make_shared<BoundedBody>();
  TransportRequest r;
  r.url = config.manifestUrl(baixador_.plataforma);
  r.headers.set("Cache-Control", "no-cache");
  r.connectTimeout = std::chrono::seconds(15);
  r.receiveTimeout = std::chrono::seconds(30);
  r.maxRedirects = 0;
  r.maxBodyBytes = kMaximoDoEnvelope;
  r.maxDecodedBytes = kMaximoDoEnvelope;
  r.caFile = config.caFile;
  r.connectTo = config.connectTo;
  r.sink = [corpo](std::string_view chunk) {
    std::lock_guard lock(corpo->mutex);
    // Tested before the append, so texto cannot grow past the cap; a body of exactly that size
    // passes.
    if (corpo->texto.size() + chunk.size() > kMaximoDoEnvelope) throw ErroDaAtualizacao("envelope");
    corpo->texto.append(chunk);
  };
  TransportReply reply;
  std::exception_ptr falha;
  try {
    reply = co_await baixador_.transport().send(std::move(r));
  } catch (const HttpError& e) {
    // Just the transport's own size refusal becomes "envelope", the same reason the sink gives;
    // other HttpErrors reach the caller unchanged.
    if (e.kind() != HttpErrorKind::tooLarge) throw;
    falha = std::make_exception_ptr(ErroDaAtualizacao("envelope"));
  }
  if (falha) std::rethrow_exception(falha);
  if (reply.status < 200 || reply.status >= 300)
    throw HttpError(HttpErrorKind::badResponse, "The update host answered " + std::to_string(reply.status),
                    reply.status, reply.body);
  std::string envelope;
  {
    std::lock_guard lock(corpo->mutex);
    envelope = std::move(corpo->texto);
  }
  if (envelope.empty() || envelope.size() > kMaximoDoEnvelope || !isWellFormedUtf8(envelope))
    throw ErroDaAtualizacao("envelope");
  ManifestoDaAtualizacao manifesto =
      verificarEnvelope(envelope, config.publicKey, baixador_.plataforma, config.allowedHosts);
  // validoAte is in wall-clock milliseconds. A manifest without it does not expire, and one whose
  // limit equals the present instant still passes.
  if (manifesto.validoAte && *manifesto.validoAte < deps_.nowMs()) throw ErroDaAtualizacao("vencido");
  if (manifesto.versionCode <= deps_.readBuild()) co_return std::nullopt;
  if (!co_await dentroDaDistribuicao(manifesto)) co_return std::nullopt;
  co_return manifesto;
}

Task<bool> ClienteDeAtualizacao::dentroDaDistribuicao(ManifestoDaAtualizacao manifesto) {
  // Both ends are settled without asking for the device id.
  if (manifesto.percentual >= 100) co_return true;
  if (manifesto.percentual <= 0) co_return false;
  std::optional<std::string> id;
  try {
    id = co_await deps_.deviceId();
  } catch (...) {
    id.reset();
  }
  // A device without an id cannot be placed in a band, so it is let in at any percentage from 1 to
  // 99.
  if (!id || id->empty()) co_return true;
  // Bands run from 0 to 99, hence the strict comparison: with percentual 25, bands 0 to 24 pass
  // and 25 does not.
  co_return faixaDoAparelho(*id, manifesto.versionCode) < manifesto.percentual;
}

Task<fs::path> ClienteDeAtualizacao::baixar(ManifestoDaAtualizacao manifesto, CancellationToken cancel,
                                            UpdateProgress progresso) {
  // The default folder lookup may create the directory, so it runs as blocking work too.
  fs::path pasta = co_await runBlockingIo(deps_.folder);
  co_return co_await baixarAtualizacao(baixador_, std::move(manifesto), std::move(pasta), deps_.freeSpace, cancel,
                                       std::move(progresso));
}

Task<void> ClienteDeAtualizacao::instalar(fs::path arquivo, ManifestoDaAtualizacao manifesto) {
  std::error_code ec;
  // With the error_code overload a failed lookup returns false instead of throwing, so it ends as
  // "instalador" like a missing file.
  if (!fs::is_regular_file(arquivo, ec)) throw ErroDaAtualizacao("instalador");
  co_await runBlockingIo(deps_.installer, std::move(arquivo), static_cast<std::uint64_t>(manifesto.tamanhoBytes),
                         std::move(manifesto.sha256));
}

Task<void> ClienteDeAtualizacao::limparArquivosAntigos() {
  // The captures copy what the job needs, so it does not touch this client while it runs.
  auto job = [pasta = deps_.folder, plataforma = baixador_.plataforma, build = deps_.readBuild()] {
    try {
      // The core:: qualifier picks the free function; the bare name would find this member.
      core::limparArquivosAntigos(pasta(), plataforma, build);
    } catch (...) {
      // No folder: nothing to clean.
    }
  };
  co_await runBlockingIo(std::move(job));
}

}  // namespace narvo::core
