#pragma once
// The forced-update screen's state: one forced check at a time, the "/version" call when it
// found nothing (a 2xx clears the demanded build and with it the screen), and the update
// dialog opened at most once per screen. Also the text of a failure kind.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"
#include "app/core/update/atualizacao_do_app.hpp"
#include "app/l10n/app_localizations.hpp"

namespace narvo::shell {

// The message of a failure kind; the generic failure for none.
std::string textoDoMotivoDaFalha(const l10n::AppLocalizations& textos,
                                 std::optional<core::MotivoDaFalhaNaAtualizacao> motivo);

struct UpdatePanelSource {
  std::shared_ptr<core::AtualizacaoDoApp> service;
  std::function<core::Task<bool>()> checkOnline;          // ApiClient::checkOnline
  std::function<core::Task<void>()> showDialog;           // completes when the dialog closes
  std::function<void()> onChanged;                        // the flags changed
};

// Main thread. encerrar() when the screen goes: nothing runs or changes afterwards.
class PainelDeAtualizacao : public std::enable_shared_from_this<PainelDeAtualizacao> {
 public:
  explicit PainelDeAtualizacao(UpdatePanelSource fonte) : fonte_(std::move(fonte)) {}

  core::Task<void> verificarAgora();
  void mostrarDialogoUmaVez();
  void encerrar() { ativo_ = false; }

  bool verificando() const { return verificando_; }
  bool mostrarMensagem() const { return mostrarMensagem_; }
  bool dialogoAberto() const { return dialogoAberto_; }
  // The notice under the title: the failure kind's text after a failed check, else "Couldn't
  // download the update".
  std::string textoDaMensagem(const l10n::AppLocalizations& textos) const;

 private:
  static core::Task<void> acompanharDialogo(std::shared_ptr<PainelDeAtualizacao> painel);
  void mudou() {
    if (ativo_ && fonte_.onChanged) fonte_.onChanged();
  }

  UpdatePanelSource fonte_;
  bool ativo_ = true;
  bool verificando_ = false;
  bool mostrarMensagem_ = false;
  bool dialogoAberto_ = false;
};

}  // namespace narvo::shell
