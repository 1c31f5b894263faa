#pragma once
// The one self-update service's state holder the interface reads (AtualizacaoDoApp): phase,
// offered manifest, progress and failure kind, the first check 8 s after the main view is shown
// and then an hourly one. The client that fetches and checks the signed manifest and downloads
// and installs a build is ClienteDeAtualizacao (cliente_de_atualizacao.hpp).
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/periodic_timer.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"
#include "app/core/update/baixador_da_atualizacao.hpp"
#include "app/core/update/cliente_de_atualizacao.hpp"
#include "app/core/update/manifesto_da_atualizacao.hpp"

namespace narvo::core {

// Text forms "FaseDaAtualizacao.<value>" and "MotivoDaFalhaNaAtualizacao.<value>".
enum class FaseDaAtualizacao { ociosa, procurando, disponivel, emDia, baixando, instalando, falhou };
enum class MotivoDaFalhaNaAtualizacao { rede, espaco, arquivo, instalador, seguranca, desconhecido };
std::string textoDaFase(FaseDaAtualizacao fase);
std::string textoDoMotivo(MotivoDaFalhaNaAtualizacao motivo);

MotivoDaFalhaNaAtualizacao motivoDaFalhaNaAtualizacao(const std::exception_ptr& erro);

// Main thread. Made with std::make_shared (its runs keep it alive while they go on). Every
// start of the program begins `ociosa` with nothing offered.
class AtualizacaoDoApp : public ChangeNotifier, public std::enable_shared_from_this<AtualizacaoDoApp> {
 public:
  static constexpr std::chrono::hours kIntervaloDeConsulta{1};
  static constexpr std::chrono::seconds kPrimeiraConsulta{8};

  // fecharAplicativo: run once the restart script has started (JanelaDesktop::fechar).
  AtualizacaoDoApp(std::shared_ptr<ClienteDeAtualizacao> cliente, Clock& clock,
                   std::function<Task<void>()> fecharAplicativo);
  ~AtualizacaoDoApp() override;

  // Once, when the main view is first shown: the clean-up now, the first check after 8 s,
  // then one every hour.
  void agendarPrimeiraConsulta();
  // One check; never fails. Skipped while one runs, during a download or install, and (unless
  // forced) within an hour of the last completed check. When no check can run it changes
  // nothing: that is not "up to date".
  Task<void> procurarAtualizacao(bool forcar = false);
  // Downloads and installs the offered build, then closes the application.
  Task<void> atualizarAgora();
  Task<void> baixarEInstalar() { return atualizarAgora(); }
  Task<std::filesystem::path> baixar(ManifestoDaAtualizacao manifesto, CancellationToken cancel,
                                     UpdateProgress progresso);
  Task<void> instalar(std::filesystem::path arquivo);
  // Cancels the running download's token when there is one not cancelled yet.
  void cancelarDownload();

  void mudarFase(FaseDaAtualizacao fase);
  void onProgress(double fracao);
  // Disposal: no notification and no check afterwards; the timer and the download stop.
  void descartar();
  bool descartado() const { return descartado_; }

  FaseDaAtualizacao fase() const { return fase_; }
  const std::optional<ManifestoDaAtualizacao>& manifesto() const { return manifesto_; }
  double progresso() const { return progresso_; }
  std::optional<MotivoDaFalhaNaAtualizacao> motivoDaFalha() const { return motivo_; }
  bool baixando() const { return cancelamento_ != nullptr; }
  // No check can run (ClienteDeAtualizacao::podeConsultar).
  bool consultaImpossivel() const { return !cliente_ || !cliente_->podeConsultar(); }
  // The last check did not reach a readable manifest (unforced ones leave no failure phase).
  bool ultimaConsultaFalhou() const { return ultimaConsultaFalhou_; }

 private:
  std::shared_ptr<ClienteDeAtualizacao> cliente_;
  Clock& clock_;
  std::function<Task<void>()> fechar_;
  FaseDaAtualizacao fase_ = FaseDaAtualizacao::ociosa;
  std::optional<ManifestoDaAtualizacao> manifesto_;
  double progresso_ = 0;
  std::optional<MotivoDaFalhaNaAtualizacao> motivo_;
  std::optional<TimePoint> ultimaConsulta_;
  std::shared_ptr<CancellationSource> cancelamento_;
  Timer primeira_;
  PeriodicTimer periodica_;
  bool descartado_ = false;
  bool ultimaConsultaFalhou_ = false;
};

}  // namespace narvo::core
