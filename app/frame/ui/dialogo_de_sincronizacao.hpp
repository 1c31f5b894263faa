#pragma once
// The content-sync dialog: runs the full catalogue refresh of the active server account and
// shows it list by list (series, movies, channels), then while the local catalogue is
// rewritten, then its result. While the refresh runs it cannot be closed; a success closes it
// after a short delay, a partial or failed one waits for the user. At most one is open at a time.
// Main thread only.
#include <gtkmm/widget.h>

#include <memory>
#include <optional>
#include <string>

#include "app/catalogue_data/atualizacao_de_conteudo.hpp"
#include "app/catalogue_data/estado_da_atualizacao_de_conteudo.hpp"
#include "app/catalogue_data/valor_observado.hpp"
#include "app/core/async/task.hpp"
#include "app/frame/ui/dialogo_de_atualizacao_desktop.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/barra_de_progresso_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::frame {

// A partial or failed refresh: the dialog waits for the user.
bool podeFechar(std::optional<catalogue_data::ResultadoDaAtualizacao> resultado);

// What the header shows for a state and a stored result (none while the refresh runs), in the
// given set (none: the built-in texts).
std::string tituloDaSincronizacao(const l10n::AppLocalizations* textos,
                                  std::optional<catalogue_data::ResultadoDaAtualizacao> resultado);
// Empty for a success.
std::string textoDaSincronizacao(const l10n::AppLocalizations* textos,
                                 const catalogue_data::EstadoDaAtualizacaoDeConteudo& estado,
                                 std::optional<catalogue_data::ResultadoDaAtualizacao> resultado);
struct SyncIcon {
  std::string name;
  ui_kit::Cor color;
};
SyncIcon iconeDaSincronizacao(std::optional<catalogue_data::ResultadoDaAtualizacao> resultado);

// The dialog for the refresh of `AtualizacaoDeConteudo` over that provider, closing 900 ms after
// a success.
Gtk::Widget* construirDialogoDeSincronizacao(ui_kit::DialogContextPtr contexto, catalogue_data::AtualizacaoDeConteudo& atualizacao,
                                             std::shared_ptr<catalogue::XtreamProvider> provedor,
                                             SyncDialogOptions opcoes = {});

// Opens the dialog over the whole application unless one is already open (then it returns at
// once); completes when it has closed. The provider is the context's scope's XtreamProvider.
core::Task<void> mostrarDialogoDeSincronizacao(Gtk::Widget* contexto, SyncDialogOptions opcoes = {});
// Whether a content-sync dialog is open (the flag the whole application shares).
bool dialogoDeSincronizacaoAberto();
// The shell's callback for AcoesDesktop.recarregarConteudo.
core::Task<void> abrirDialogoDeSincronizacao(Gtk::Widget* casca);

}  // namespace narvo::frame
