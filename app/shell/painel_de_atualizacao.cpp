/*
 * Runs the forced update check and opens the dialog when an update is available. Since the screen
 * can close during a wait, the coroutines hold the panel alive and ativo_ is read again before
 * anything is shown.
 */
#include "app/shell/painel_de_atualizacao.hpp"

namespace narvo::shell {

using core::FaseDaAtualizacao;
using core::MotivoDaFalhaNaAtualizacao;

std::string textoDoMotivoDaFalha(const l10n::AppLocalizations& t, std::optional<MotivoDaFalhaNaAtualizacao> motivo) {
  if (!motivo) return t.updateFailedUnknown();
  switch (*motivo) {
    case MotivoDaFalhaNaAtualizacao::rede: return t.updateFailedNetwork();
    case MotivoDaFalhaNaAtualizacao::espaco: return t.updateFailedDiskSpace();
    case MotivoDaFalhaNaAtualizacao::arquivo: return t.updateFailedFile();
    case MotivoDaFalhaNaAtualizacao::instalador: return t.updateFailedInstaller();
    case MotivoDaFalhaNaAtualizacao::seguranca: return t.updateFailedVerification();
    case MotivoDaFalhaNaAtualizacao::desconhecido: break;
  }
  // Reached for desconhecido and for a value outside the enum, so the result is never
  // empty-handed.
  return t.updateFailedUnknown();
}

std::string PainelDeAtualizacao::textoDaMensagem(const l10n::AppLocalizations& t) const {
  if (fonte_.service && fonte_.service->fase() == FaseDaAtualizacao::falhou)
    return textoDoMotivoDaFalha(t, fonte_.service->motivoDaFalha());
  return t.updateDownloadFailed();
}

core::Task<void> PainelDeAtualizacao::verificarAgora() {
  if (verificando_ || !ativo_ || !fonte_.service) co_return;
  // Keeps the panel alive across the waits below, even if the screen drops its own reference.
  auto self = shared_from_this();
  // Set before the first wait, so a second call during the check returns at once.
  verificando_ = true;
  mostrarMensagem_ = false;
  mudou();
  co_await fonte_.service->procurarAtualizacao(true);
  bool disponivel = fonte_.service->fase() == FaseDaAtualizacao::disponivel;
  if (ativo_ && !disponivel && fonte_.checkOnline) {
    try {
      co_await fonte_.checkOnline();
    } catch (...) {
      // Refused or offline: the screen stays with its notice.
    }
  }
  verificando_ = false;
  if (!ativo_) co_return;
  mostrarMensagem_ = !disponivel;
  mudou();
  if (disponivel) mostrarDialogoUmaVez();
}

void PainelDeAtualizacao::mostrarDialogoUmaVez() {
  if (dialogoAberto_ || !ativo_ || !fonte_.showDialog) return;
  // Raised before the dialog starts and lowered when it closes or fails, so only one is open at a
  // time.
  dialogoAberto_ = true;
  core::detach(acompanharDialogo(shared_from_this()), "PainelDeAtualizacao");
}

// The panel is passed by value so that the coroutine owns a reference until the dialog ends.
core::Task<void> PainelDeAtualizacao::acompanharDialogo(std::shared_ptr<PainelDeAtualizacao> painel) {
  try {
    co_await painel->fonte_.showDialog();
  } catch (...) {
    // A dialog that failed to show counts as closed.
  }
  painel->dialogoAberto_ = false;
}

}  // namespace narvo::shell
