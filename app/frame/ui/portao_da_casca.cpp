/*
 * Picks one of four views from the provider's accounts: an opening screen while an empty list may
 * still fill, the start-up flow once an account exists, the first-source login when none does, and
 * the bare shell after that login is skipped. Provider notifications and the skip both go through
 * reler.
 */
#include "app/frame/ui/portao_da_casca.hpp"

#include <string>
#include <tuple>
#include <utility>

#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/preload_progress.hpp"
#include "app/frame/ui/tela_de_abertura.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/settings/ui/server_login_screen.hpp"

namespace narvo::frame {

using detail::casca;

PortaoDaCasca::PortaoDaCasca(std::shared_ptr<shell::AcoesDesktop> acoes, StartupFlowEnvironment ambiente)
    : acoes_(std::move(acoes)), ambiente_(std::move(ambiente)) {
  set_name("portao_da_casca");
  provedor_ = ui_kit::scopeOf(this).findOrNull<catalogue::XtreamProvider>();
  if (provedor_) ligacao_ = ui_kit::NotifierConnection(*provedor_, provedor_->addListener([this] { reler(); }));
  reler(true);
}

PortaoDaCasca::~PortaoDaCasca() {
  // The listener goes first, so no notification can switch views while they are being cleared.
  ligacao_.disconnect();
  clearViews();
}

void PortaoDaCasca::reler(bool forcar) {
  // Without a provider the accounts count as empty and synced, which leads to the login and not to
  // an endless opening screen.
  const bool semContas = !provedor_ || provedor_->accounts().empty();
  const bool sincronizando = provedor_ && provedor_->isSyncingAccounts();
  const bool sincronizadas = !provedor_ || provedor_->accountsSynced();
  const auto agora = std::make_tuple(semContas, sincronizando, sincronizadas);
  if (!forcar && visto_ == agora) return;
  visto_ = agora;

  std::string chave;
  if (semContas && (!sincronizadas || sincronizando)) chave = "abertura";
  else if (!semContas) chave = "fluxo";
  else if (!listaPulada_) chave = "primeira_lista";
  else chave = "sem_lista";
  // A sync starting while accounts exist changes the tuple but not the key, so the running flow
  // keeps its state.
  if (chave == this->key() && view()) return;

  if (chave == "abertura") {
    switchTo(chave, std::make_unique<TelaDeAbertura>());
  } else if (chave == "fluxo") {
    switchTo(chave, std::make_unique<FluxoDeInicio>(acoes_, ambiente_));
  } else if (chave == "primeira_lista") {
    settings::OpcoesDaTelaDeLogin o;
    o.isFirstSource = true;
    o.onSkip = [this] {
      listaPulada_ = true;
      // Forced, because the skip flag is not part of the compared tuple.
      reler(true);
    };
    switchTo(chave, std::make_unique<settings::ServerLoginScreen>(std::move(o)));
  } else {
    switchTo(chave, casca(ambiente_, "sem_lista"));
  }
}

}  // namespace narvo::frame
