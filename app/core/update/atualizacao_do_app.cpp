#include "app/core/update/atualizacao_do_app.hpp"

#include <mutex>

#include "app/core/async/worker_pool.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/identity/device_identity.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/platform/utf8.hpp"
#include "app/core/version/application_info.hpp"

namespace narvo::core {

namespace fs = std::filesystem;

namespace {

// The envelope as it arrives, refused past its cap before anything decodes it.
struct BoundedBody {
  std::mutex mutex;
  std::string texto;
};

void instalarNoSistema(const fs::path& arquivo, std::uint64_t tamanho, const std::string& sha256) {
  substituirEReiniciar(arquivo, tamanho, sha256);
}

bool foiCancelamento(const std::exception_ptr& erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const OperationCancelled&) {
    return true;
  } catch (const HttpError& e) {
    return e.kind() == HttpErrorKind::cancelled;
  } catch (...) {
    return false;
  }
}

}  // namespace

ClienteDeAtualizacao::ClienteDeAtualizacao(UpdateConfiguration configuracao, UpdateCollaborators deps,
                                           HttpTransport* transporte)
    : deps_(std::move(deps)) {
  baixador_.transporte = transporte;
  baixador_.configuracao = std::move(configuracao);
  if (!deps_.lerBuild) deps_.lerBuild = lerBuildAtual;
  if (!deps_.pasta) deps_.pasta = pastaDeAtualizacoes;
  if (!deps_.idDoAparelho) deps_.idDoAparelho = [] { return stableDeviceId(); };
  if (!deps_.agoraEmMs) {
    deps_.agoraEmMs = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(defaultClock().wallNow().time_since_epoch()).count();
    };
  }
  if (!deps_.espacoLivre) deps_.espacoLivre = [](const fs::path& p) { return freeBytes(p); };
  if (!deps_.instalador) deps_.instalador = instalarNoSistema;
  if (!deps_.emAppImage) deps_.emAppImage = estaEmAppImage;
}

bool ClienteDeAtualizacao::podeConsultar() const {
  return deps_.emAppImage() && !baixador_.configuracao.chavePublica.empty();
}

Task<std::optional<ManifestoDaAtualizacao>> ClienteDeAtualizacao::buscarManifesto() {
  if (!podeConsultar()) co_return std::nullopt;
  const auto& config = baixador_.configuracao;
  auto corpo = std::make_shared<BoundedBody>();
  TransportRequest r;
  r.url = config.urlDoManifesto(baixador_.plataforma);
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
    if (corpo->texto.size() + chunk.size() > kMaximoDoEnvelope) throw ErroDaAtualizacao("envelope");
    corpo->texto.append(chunk);
  };
  TransportReply reply;
  std::exception_ptr falha;
  try {
    reply = co_await baixador_.transport().send(std::move(r));
  } catch (const HttpError& e) {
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
      verificarEnvelope(envelope, config.chavePublica, baixador_.plataforma, config.hostsPermitidos);
  if (manifesto.validoAte && *manifesto.validoAte < deps_.agoraEmMs()) throw ErroDaAtualizacao("vencido");
  if (manifesto.versionCode <= deps_.lerBuild()) co_return std::nullopt;
  if (!co_await dentroDaDistribuicao(manifesto)) co_return std::nullopt;
  co_return manifesto;
}

Task<bool> ClienteDeAtualizacao::dentroDaDistribuicao(ManifestoDaAtualizacao manifesto) {
  if (manifesto.percentual >= 100) co_return true;
  if (manifesto.percentual <= 0) co_return false;
  std::optional<std::string> id;
  try {
    id = co_await deps_.idDoAparelho();
  } catch (...) {
    id.reset();
  }
  if (!id || id->empty()) co_return true;
  co_return faixaDoAparelho(*id, manifesto.versionCode) < manifesto.percentual;
}

Task<fs::path> ClienteDeAtualizacao::baixar(ManifestoDaAtualizacao manifesto, CancellationToken cancel,
                                            UpdateProgress progresso) {
  fs::path pasta = co_await runBlockingIo(deps_.pasta);
  co_return co_await baixarAtualizacao(baixador_, std::move(manifesto), std::move(pasta), deps_.espacoLivre, cancel,
                                       std::move(progresso));
}

Task<void> ClienteDeAtualizacao::instalar(fs::path arquivo, ManifestoDaAtualizacao manifesto) {
  std::error_code ec;
  if (!fs::is_regular_file(arquivo, ec)) throw ErroDaAtualizacao("instalador");
  co_await runBlockingIo(deps_.instalador, std::move(arquivo), static_cast<std::uint64_t>(manifesto.tamanhoBytes),
                         std::move(manifesto.sha256));
}

Task<void> ClienteDeAtualizacao::limparArquivosAntigos() {
  auto job = [pasta = deps_.pasta, plataforma = baixador_.plataforma, build = deps_.lerBuild()] {
    try {
      core::limparArquivosAntigos(pasta(), plataforma, build);
    } catch (...) {
      // No folder: nothing to clean.
    }
  };
  co_await runBlockingIo(std::move(job));
}

std::string textoDaFase(FaseDaAtualizacao fase) {
  static constexpr const char* nomes[] = {"ociosa", "procurando", "disponivel", "emDia", "baixando", "instalando", "falhou"};
  return std::string("FaseDaAtualizacao.") + nomes[static_cast<int>(fase)];
}

std::string textoDoMotivo(MotivoDaFalhaNaAtualizacao motivo) {
  static constexpr const char* nomes[] = {"rede", "espaco", "arquivo", "instalador", "seguranca", "desconhecido"};
  return std::string("MotivoDaFalhaNaAtualizacao.") + nomes[static_cast<int>(motivo)];
}

MotivoDaFalhaNaAtualizacao motivoDaFalhaNaAtualizacao(const std::exception_ptr& erro) {
  using M = MotivoDaFalhaNaAtualizacao;
  try {
    std::rethrow_exception(erro);
  } catch (const ErroDaAtualizacao& e) {
    const std::string& m = e.motivo();
    if (m == "espaco") return M::espaco;
    if (m == "tamanho" || m == "sha256" || m == "download") return M::arquivo;
    if (m == "instalador") return M::instalador;
    if (m == "assinatura" || m == "envelope" || m == "manifesto" || m == "vencido") return M::seguranca;
    return M::desconhecido;
  } catch (const HttpError&) {
    return M::rede;
  } catch (...) {
    return isNetworkError(erro) ? M::rede : M::desconhecido;
  }
}

AtualizacaoDoApp::AtualizacaoDoApp(std::shared_ptr<ClienteDeAtualizacao> cliente, Clock& clock,
                                   std::function<Task<void>()> fecharAplicativo)
    : cliente_(std::move(cliente)), clock_(clock), fechar_(std::move(fecharAplicativo)), primeira_(clock),
      periodica_(clock) {}

AtualizacaoDoApp::~AtualizacaoDoApp() { descartar(); }

void AtualizacaoDoApp::agendarPrimeiraConsulta() {
  if (descartado_) return;
  primeira_.cancel();
  periodica_.cancel();
  std::weak_ptr<AtualizacaoDoApp> fraco = weak_from_this();
  primeira_.start(kPrimeiraConsulta, [fraco] {
    auto self = fraco.lock();
    if (!self || self->descartado_) return;
    detach(self->procurarAtualizacao(), "AtualizacaoDoApp");
    self->periodica_.start(kIntervaloDeConsulta, [fraco] {
      if (auto s = fraco.lock(); s && !s->descartado_) detach(s->procurarAtualizacao(), "AtualizacaoDoApp");
    });
  });
  detach(cliente_->limparArquivosAntigos(), "AtualizacaoDoApp.limparArquivosAntigos");
}

Task<void> AtualizacaoDoApp::procurarAtualizacao(bool forcar) {
  using F = FaseDaAtualizacao;
  if (descartado_ || fase_ == F::procurando || fase_ == F::baixando || fase_ == F::instalando) co_return;
  if (!forcar && ultimaConsulta_ && clock_.now() - *ultimaConsulta_ < kIntervaloDeConsulta) co_return;
  if (consultaImpossivel()) {
    // Shown as a check that could not be made, never as the latest version.
    if (forcar) notifyListeners();
    co_return;
  }
  auto self = shared_from_this();
  mudarFase(F::procurando);
  std::optional<ManifestoDaAtualizacao> achado;
  std::exception_ptr falha;
  try {
    achado = co_await cliente_->buscarManifesto();
  } catch (...) {
    falha = std::current_exception();
  }
  if (descartado_) co_return;
  ultimaConsultaFalhou_ = falha != nullptr;
  if (!falha) {
    ultimaConsulta_ = clock_.now();
    manifesto_ = std::move(achado);
    motivo_.reset();
    mudarFase(manifesto_ ? F::disponivel : F::emDia);
    co_return;
  }
  Logger::warning("Consulta de nova versão falhou", "AtualizacaoDoApp", falha);
  if (forcar) {
    motivo_ = motivoDaFalhaNaAtualizacao(falha);
    mudarFase(F::falhou);
  } else {
    motivo_.reset();
    mudarFase(manifesto_ ? F::disponivel : F::ociosa);
  }
}

Task<void> AtualizacaoDoApp::atualizarAgora() {
  using F = FaseDaAtualizacao;
  if (descartado_ || !manifesto_ || fase_ == F::baixando || fase_ == F::instalando) co_return;
  auto self = shared_from_this();
  auto fonte = std::make_shared<CancellationSource>();
  cancelamento_ = fonte;
  progresso_ = 0;
  motivo_.reset();
  mudarFase(F::baixando);
  const ManifestoDaAtualizacao manifesto = *manifesto_;
  std::weak_ptr<AtualizacaoDoApp> fraco = weak_from_this();
  UpdateProgress aoProgredir = [fraco](double f) {
    if (auto s = fraco.lock()) s->onProgress(f);
  };
  std::exception_ptr falha;
  try {
    fs::path arquivo = co_await baixar(manifesto, fonte->token(), aoProgredir);
    if (fonte->isCancelled()) {
      mudarFase(F::disponivel);
    } else {
      mudarFase(F::instalando);
      co_await instalar(arquivo);
      if (fechar_ && !descartado_) co_await fechar_();
    }
  } catch (...) {
    falha = std::current_exception();
  }
  if (falha) {
    if (!fonte->isCancelled() && !foiCancelamento(falha)) {
      Logger::warning("Atualização falhou", "AtualizacaoDoApp", falha);
      motivo_ = motivoDaFalhaNaAtualizacao(falha);
      mudarFase(F::falhou);
    } else {
      mudarFase(F::disponivel);
    }
  }
  if (cancelamento_ == fonte) cancelamento_.reset();
}

Task<fs::path> AtualizacaoDoApp::baixar(ManifestoDaAtualizacao manifesto, CancellationToken cancel,
                                        UpdateProgress progresso) {
  return cliente_->baixar(std::move(manifesto), std::move(cancel), std::move(progresso));
}

Task<void> AtualizacaoDoApp::instalar(fs::path arquivo) {
  if (!manifesto_) throw ErroDaAtualizacao("instalador");
  return cliente_->instalar(std::move(arquivo), *manifesto_);
}

void AtualizacaoDoApp::cancelarDownload() {
  if (cancelamento_ && !cancelamento_->isCancelled()) cancelamento_->cancel();
}

void AtualizacaoDoApp::mudarFase(FaseDaAtualizacao fase) {
  fase_ = fase;
  if (!descartado_) notifyListeners();
}

void AtualizacaoDoApp::onProgress(double fracao) {
  progresso_ = fracao;
  if (!descartado_) notifyListeners();
}

void AtualizacaoDoApp::descartar() {
  if (descartado_) return;
  descartado_ = true;
  primeira_.cancel();
  periodica_.cancel();
  cancelarDownload();
  dispose();
}

}  // namespace narvo::core
