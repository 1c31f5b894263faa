/*
 * Drives the self-update as a state machine whose phase the interface watches through change
 * notifications. A check asks the client for a manifest and ends with an offer, an up-to-date
 * phase or a failure; atualizarAgora() takes the stored offer through download, install and
 * closing the application. Both coroutines hold a shared pointer to the object while they run,
 * whereas timers and progress callbacks hold weak ones. Errors are caught and reduced to a failure
 * kind, and cancellation leads back to the offer. After descartar() no notification is sent.
 */
#include "app/core/update/atualizacao_do_app.hpp"

#include <mutex>

#include "app/core/async/worker_pool.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/identity/device_identity.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/platform/utf8.hpp"
#include "app/core/update/erro_da_atualizacao.hpp"
#include "app/core/version/application_info.hpp"

namespace narvo::core {

namespace fs = std::filesystem;

namespace {

// A cancel can arrive as OperationCancelled or as an HttpError of kind cancelled, depending on
// where it was noticed; both count.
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

std::string textoDaFase(FaseDaAtualizacao fase) {
  // Indexed by the enum's value, so the order must match the declaration: baixando is 4 and picks
  // the fifth name.
  static constexpr const char* nomes[] = {"ociosa", "procurando", "disponivel", "emDia", "baixando", "instalando", "falhou"};
  return std::string("FaseDaAtualizacao.") + nomes[static_cast<int>(fase)];
}

std::string textoDoMotivo(MotivoDaFalhaNaAtualizacao motivo) {
  static constexpr const char* nomes[] = {"rede", "espaco", "arquivo", "instalador", "seguranca", "desconhecido"};
  return std::string("MotivoDaFalhaNaAtualizacao.") + nomes[static_cast<int>(motivo)];
}

// Sorts by exception type first, then by the reason text of ErroDaAtualizacao. A reason not listed
// here ends as desconhecido, so a new one needs a line of its own.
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
    // HttpError was handled above, so what isNetworkError can still recognise here is a
    // TimeoutError.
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
  // Weak, because the timers are members: a strong pointer in their callbacks would make the
  // object keep itself alive.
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
  // A failed check leaves ultimaConsulta_ as it was, so a failure does not by itself hold back the
  // next attempt.
  if (!forcar && ultimaConsulta_ && clock_.now() - *ultimaConsulta_ < kIntervaloDeConsulta) co_return;
  if (consultaImpossivel()) {
    // Shown as a check that could not be made, never as the latest version.
    if (forcar) notifyListeners();
    co_return;
  }
  // Keeps the object alive across the co_await. It needs an owning shared_ptr and throws
  // std::bad_weak_ptr without one.
  auto self = shared_from_this();
  mudarFase(F::procurando);
  std::optional<ManifestoDaAtualizacao> achado;
  std::exception_ptr falha;
  try {
    achado = co_await cliente_->buscarManifesto();
  } catch (...) {
    falha = std::current_exception();
  }
  // descartar() may have run during the wait; nothing is changed then.
  if (descartado_) co_return;
  ultimaConsultaFalhou_ = falha != nullptr;
  if (!falha) {
    ultimaConsulta_ = clock_.now();
    // An empty result is a completed check too: it withdraws an earlier offer and leads to emDia.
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
    // A failed background check stays quiet: an offer found earlier is shown again as disponivel,
    // and without one the phase returns to ociosa.
    motivo_.reset();
    mudarFase(manifesto_ ? F::disponivel : F::ociosa);
  }
}

Task<void> AtualizacaoDoApp::atualizarAgora() {
  using F = FaseDaAtualizacao;
  if (descartado_ || !manifesto_ || fase_ == F::baixando || fase_ == F::instalando) co_return;
  auto self = shared_from_this();
  auto fonte = std::make_shared<CancellationSource>();
  // A non-null source is what baixando() reports, so that stays true through the install until the
  // end of this run.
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
    // The cancel may come just as the download finishes. The file is complete then, but it is not
    // installed.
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
    // Either sign is enough: this run's source was cancelled, or the error itself is a
    // cancellation. The offer stays, so the user can start again.
    if (!fonte->isCancelled() && !foiCancelamento(falha)) {
      Logger::warning("Atualização falhou", "AtualizacaoDoApp", falha);
      motivo_ = motivoDaFalhaNaAtualizacao(falha);
      mudarFase(F::falhou);
    } else {
      mudarFase(F::disponivel);
    }
  }
  // Cleared when it is still this run's source, so a newer one would be left in place.
  if (cancelamento_ == fonte) cancelamento_.reset();
}

Task<fs::path> AtualizacaoDoApp::baixar(ManifestoDaAtualizacao manifesto, CancellationToken cancel,
                                        UpdateProgress progresso) {
  return cliente_->baixar(std::move(manifesto), std::move(cancel), std::move(progresso));
}

Task<void> AtualizacaoDoApp::instalar(fs::path arquivo) {
  // Not a coroutine, so this throws at the call and not when the task is awaited.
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
  // Set before the cancels, so code they wake up finds the object discarded and sends no
  // notification. The early return above lets the destructor call this again.
  descartado_ = true;
  primeira_.cancel();
  periodica_.cancel();
  cancelarDownload();
  dispose();
}

}  // namespace narvo::core
