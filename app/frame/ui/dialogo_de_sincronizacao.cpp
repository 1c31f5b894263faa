/*
 * Turns the state and result of a content refresh into the dialog's title, text and icon, and
 * opens that dialog at most once at a time. mostrarDialogoDeSincronizacao claims a shared flag,
 * finds the provider and the navigator, and waits until the dialog has closed. The navigator calls
 * back into construirDialogoDeSincronizacao, which hands the dialog the refresh's state and a
 * function that starts the refresh. The text helpers keep no state of their own: an empty result
 * means the refresh is still running.
 */
#include "app/frame/ui/dialogo_de_sincronizacao.hpp"

#include "app/catalogue_data/estado_da_atualizacao_de_conteudo.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/log/logger.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::frame {

using M = l10n::GeneratedMessages;

namespace {
using catalogue_data::EstadoDoCatalogo;
using catalogue_data::ResultadoDaAtualizacao;
using catalogue_data::TipoDeCatalogo;
using ui_kit::paleta::textoApagado;
using ui_kit::paleta::textoClaro;

// The one flag of the application: a content-sync dialog is open.
bool& sincronizacaoAberta() {
  // Kept inside a function and returned by reference, so the code that claims the flag, the code
  // that clears it and the public query all work on the same object.
  static bool aberta = false;
  return aberta;
}
}  // namespace

// An empty optional equals neither value, so a running refresh gives false. Success gives false as
// well.
bool podeFechar(std::optional<ResultadoDaAtualizacao> r) {
  return r == ResultadoDaAtualizacao::parcial || r == ResultadoDaAtualizacao::falhou;
}

std::string tituloDaSincronizacao(const l10n::AppLocalizations* t, std::optional<ResultadoDaAtualizacao> r) {
  if (r == ResultadoDaAtualizacao::sucesso)
    return l10n::localizedOr(t, &M::contentRefreshSucceeded, "Conteúdo atualizado com sucesso!");
  if (r == ResultadoDaAtualizacao::parcial) return l10n::localizedOr(t, &M::contentUpdatePartialTitle, "Concluído");
  if (r == ResultadoDaAtualizacao::falhou)
    return l10n::localizedOr(t, &M::contentUpdateFailedTitle, "Atualização Falhou");
  return l10n::localizedOr(t, &M::contentRefreshInProgress, "Atualizando Conteúdo");
}

// A stored result takes precedence over progress; only without one does the state choose the text.
// With one list finished, no saving under way and filmes as the current stage, it gives
// "Carregando filmes...".
std::string textoDaSincronizacao(const l10n::AppLocalizations* t,
                                 const catalogue_data::EstadoDaAtualizacaoDeConteudo& e,
                                 std::optional<ResultadoDaAtualizacao> r) {
  if (r == ResultadoDaAtualizacao::sucesso) return {};
  if (r == ResultadoDaAtualizacao::parcial)
    return l10n::localizedOr(t, &M::contentUpdatePartialNotice,
                             "Parte do conteúdo não foi atualizada. O que já estava salvo continua disponível.");
  if (r == ResultadoDaAtualizacao::falhou)
    return l10n::localizedOr(t, &M::contentSyncFailedNotice,
                             "Não foi possível atualizar o conteúdo. Verifique sua conexão e tente de novo.");
  // Tested before the list count, so a save under way is announced even when that count is 0.
  if (e.gravando) return l10n::localizedOr(t, &M::contentSyncSaving, "Salvando o catálogo neste computador");
  // With no list finished the text stays on preparing, even if a current stage is already known.
  if (e.listasConcluidas() == 0) return l10n::localizedOr(t, &M::contentSyncPreparing, "Preparando a atualização");
  if (auto etapa = e.etapaAtual()) {
    switch (*etapa) {
      case TipoDeCatalogo::series:
        return l10n::localizedOr(t, &M::loadingSeries, "Carregando séries...");
      case TipoDeCatalogo::filmes:
        return l10n::localizedOr(t, &M::loadingMovies, "Carregando filmes...");
      case TipoDeCatalogo::canais:
        return l10n::localizedOr(t, &M::loadingChannels, "Carregando canais...");
    }
  }
  // Reached when at least one list is finished and no stage is current: what remains is shown as
  // saving, although gravando is not set.
  return l10n::localizedOr(t, &M::contentSyncSaving, "Salvando o catálogo neste computador");
}

SyncIcon iconeDaSincronizacao(std::optional<ResultadoDaAtualizacao> r) {
  // Partial and failed results share the error icon, through the same test that lets the user
  // close the dialog.
  if (podeFechar(r)) return {"error_outline", ui_kit::paleta::vermelhoDePerigo};
  if (r == ResultadoDaAtualizacao::sucesso) return {"check_circle_outline", ui_kit::paleta::verdeDeSucesso};
  return {"sync", ui_kit::paleta::vermelhoDaMarca};
}

Gtk::Widget* construirDialogoDeSincronizacao(ui_kit::DialogContextPtr contexto, catalogue_data::AtualizacaoDeConteudo& atualizacao,
                                             std::shared_ptr<catalogue::XtreamProvider> provedor,
                                             SyncDialogOptions opcoes) {
  // The refresh is captured by reference and must outlive the dialog, while the provider is shared
  // and kept alive by the function. The provider may be null here, since the lookup that supplies
  // it can find none.
  RecargaDoConteudo recarregar = [&atualizacao, provedor] { return atualizacao.run(provedor); };
  return new DialogoDeAtualizacaoDesktop(std::move(contexto), atualizacao.estado(), std::move(recarregar), opcoes);
}

bool dialogoDeSincronizacaoAberto() { return sincronizacaoAberta(); }

core::Task<void> mostrarDialogoDeSincronizacao(Gtk::Widget* contexto, SyncDialogOptions opcoes) {
  // No co_await stands between this test and the setting of the flag, so on the main thread a
  // second call cannot slip in between.
  if (sincronizacaoAberta()) co_return;
  catalogue_data::AtualizacaoDeConteudo& atualizacao =
      opcoes.refresh ? *opcoes.refresh : catalogue_data::AtualizacaoDeConteudo::instance();
  auto provedor = ui_kit::scopeOf(contexto).findOrNull<catalogue::XtreamProvider>();
  // The root navigator is preferred, so the dialog covers the whole application; the context's own
  // navigator serves only when there is no root.
  ui_kit::DesktopNavigator* navegador = ui_kit::DesktopNavigator::root();
  if (!navegador) navegador = ui_kit::DesktopNavigator::of(contexto);
  // Set only past the early return: a refused second call does not reach Limpar, and so cannot
  // clear the flag of the dialog already open.
  sincronizacaoAberta() = true;
  // Cleared however the dialog ends, a failure to show it included.
  struct Limpar {
    ~Limpar() { sincronizacaoAberta() = false; }
  } limpar;
  ui_kit::ShowDialogOptions mostrar;
  // Neither a click on the barrier nor a back request closes the dialog; closing is left to the
  // dialog itself.
  mostrar.barrierDismissible = false;
  mostrar.refusesBack = true;
  auto construtor = [&atualizacao, provedor, opcoes](ui_kit::DialogContextPtr c) {
    return construirDialogoDeSincronizacao(std::move(c), atualizacao, provedor, opcoes);
  };
  auto aberto = ui_kit::mostrarDialogoEm(navegador, construtor, mostrar);
  // The builder, the options and the flag's guard are locals of this coroutine, so they live until
  // the dialog has closed.
  co_await aberto;
}

core::Task<void> abrirDialogoDeSincronizacao(Gtk::Widget* casca) { return mostrarDialogoDeSincronizacao(casca); }

}  // namespace narvo::frame
