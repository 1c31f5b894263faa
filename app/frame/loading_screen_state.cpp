#include "app/frame/loading_screen_state.hpp"

#include <utility>

#include "app/core/async/main_thread.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/log/user_facing_text.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::frame {

LoadingScreenState::LoadingScreenState(LoadingDependencies deps, catalogue::XtreamAccount conta,
                                                       bool temCache, LoadingActions acoes)
    : deps_(std::move(deps)),
      conta_(std::move(conta)),
      temCache_(temCache),
      acoes_(std::move(acoes)),
      exibido_(preloader().progress().value()),
      temporizadorDeExibicao_(deps_.relogio ? *deps_.relogio : core::defaultClock()),
      temporizadorDeConclusao_(deps_.relogio ? *deps_.relogio : core::defaultClock()),
      temporizadorDoLimite_(deps_.relogio ? *deps_.relogio : core::defaultClock()) {
  ouvinte_ = preloader().progress().addListener([this] { aoProgresso(); });
}

LoadingScreenState::~LoadingScreenState() {
  preloader().progress().removeListener(ouvinte_);
  temporizadorDeExibicao_.cancel();
  temporizadorDeConclusao_.cancel();
  temporizadorDoLimite_.cancel();
}

catalogue_data::ContentPreloader& LoadingScreenState::preloader() const {
  return deps_.preloader ? *deps_.preloader : catalogue_data::ContentPreloader::instance();
}

core::Task<void> LoadingScreenState::iniciarCarregamento() {
  core::LifetimeToken vivo = vivo_.token();
  const std::uint64_t tentativa = ++tentativa_;
  auto atual = [this, vivo, tentativa] { return vivo && tentativa == tentativa_ && !esgotado_; };
  comecou_ = false;
  armarLimite(kLimiteAteOPrimeiroPasso);
  const std::string id = conta_.id();
  std::exception_ptr falha;
  try {
    if (!deps_.provedor) throw std::runtime_error("No provider");
    if (temCache_) {
      deps_.provedor->setActiveAccount(id);
      const catalogue::XtreamAccount* ativa = deps_.provedor->activeAccount();
      if (!ativa || ativa->id() != id) throw core::Exception("A lista não existe mais");
    } else {
      co_await deps_.provedor->switchAccount(id);
    }
    if (atual() && deps_.lembrarConta) co_await deps_.lembrarConta(id);
  } catch (...) {
    falha = std::current_exception();
  }
  if (falha) {
    if (atual() && !cancelado_) {
      temporizadorDoLimite_.cancel();
      if (acoes_.aoFalhar) acoes_.aoFalhar(falha);
    }
    co_return;
  }
  if (!atual() || cancelado_) co_return;
  auto mensagens = mensagensDe(deps_.mensagens);
  if (temCache_) {
    const bool restaurado = co_await preloader().restoreFromCache(deps_.provedor, mensagens);
    if (!atual()) co_return;
    if (restaurado) {
      preloader().progress().publish(
          {catalogue_data::kPreloadLastStep, l10n::localizedOr(mensagens, &l10n::GeneratedMessages::finalizingStatus, ""), true});
      co_return;
    }
  }
  if (!atual() || cancelado_) co_return;
  core::detach(preloader().preloadAll(deps_.provedor, mensagens), "TelaDeCarregamento.preloadAll");
}

void LoadingScreenState::aoProgresso() {
  if (cancelado_ || esgotado_) return;
  const catalogue_data::PreloadProgress& atual = preloader().progress().value();
  if (!concluido_) {
    comecou_ = true;
    armarLimite(kLimiteEntrePassos);
  }
  if (atual.done && !concluido_) {
    concluido_ = true;
    temporizadorDoLimite_.cancel();
    temporizadorDeExibicao_.cancel();
    exibido_.setValue(atual);
    temporizadorDeConclusao_.start(kPausaDaConclusao, [this, vivo = vivo_.token()] {
      if (vivo && !cancelado_ && acoes_.aoConcluir) acoes_.aoConcluir();
    });
    return;
  }
  if (concluido_ || temporizadorDeExibicao_.isActive()) return;
  temporizadorDeExibicao_.start(kIntervaloDoProgresso, [this, vivo = vivo_.token()] {
    if (vivo && !concluido_) exibido_.setValue(preloader().progress().value());
  });
}

void LoadingScreenState::armarLimite(core::Duration limite) {
  temporizadorDoLimite_.start(limite, [this, vivo = vivo_.token()] {
    if (!vivo || concluido_ || cancelado_ || esgotado_) return;
    core::Logger::warning(std::string("o carregamento nao deu sinal de vida ") +
                              (comecou_ ? "entre dois passos" : "antes do primeiro passo"),
                          "TelaDeCarregamento");
    esgotado_ = true;
    preloader().cancelRunning();
    if (aoMudarEsgotado) aoMudarEsgotado();
  });
}

void LoadingScreenState::tentarDeNovo() {
  if (!esgotado_ || cancelado_) return;
  esgotado_ = false;
  exibido_.setValue({});
  if (aoMudarEsgotado) aoMudarEsgotado();
  core::detach(iniciarCarregamento(), "TelaDeCarregamento.tentarDeNovo");
}

void LoadingScreenState::pular() {
  cancelado_ = true;
  temporizadorDoLimite_.cancel();
  preloader().cancelRunning();
  if (acoes_.aoCancelar) acoes_.aoCancelar();
}

}  // namespace narvo::frame
