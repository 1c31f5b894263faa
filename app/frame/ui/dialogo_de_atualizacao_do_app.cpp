/*
 * Shows the app-update dialog and keeps it in step with the update service. The opening functions
 * put it on a navigator in a form that neither the backdrop nor back dismisses. The dialog listens
 * to the service, and each notification makes atualizar read the phase, manifest and progress
 * again, choose the visible parts and pick the buttons. The buttons act on the service or run the
 * exit action; they never repaint the dialog themselves, so a new phase reaches the screen through
 * the listener. The body's layout and the notes box, which grows with its text up to a limit and
 * then scrolls, are built here too.
 */
#include <algorithm>
#include <initializer_list>

#include "app/frame/ui/dialogo_de_atualizacao_do_app.hpp"

#include <glibmm/main.h>
#include <glibmm/ustring.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_locale.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/shell/painel_de_atualizacao.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

using M = l10n::GeneratedMessages;

namespace {
using core::FaseDaAtualizacao;
using ui_kit::paleta::textoApagado;
using ui_kit::paleta::textoClaro;
using ui_kit::paleta::textoSuave;

std::string versaoDisponivel(const std::string& versao) {
  return l10n::localizedOr([&](const l10n::AppLocalizations& m) { return m.updateVersionAvailable(versao); },
                           "A versão " + versao + " está disponível");
}

// The set's locale, else the one of the built-in texts.
std::string localidadeDosTextos(const l10n::AppLocalizationsPtr& t) { return t ? t->localeName() : "pt_BR"; }

ui_kit::DialogOptions opcoesDoQuadro(const core::AtualizacaoDoApp& servico, Gtk::Widget* conteudo) {
  ui_kit::DialogOptions d;
  d.title = l10n::localizedOr(&M::updateAvailableTitle, "Nova versão disponível");
  // Before a manifest is known the frame starts without a subtitle; atualizar sets it on a later
  // notification.
  if (servico.manifesto()) d.subtitle = versaoDisponivel(servico.manifesto()->versionName);
  d.content = conteudo;
  d.maxWidth = 500;
  d.icon = "system_update_alt";
  d.closesOnEscape = false;
  d.closeButton = false;
  d.onClose = [] {};  // no close request leaves this dialog
  return d;
}
}  // namespace

// Creates the body first, because both the frame options and c_ need the same pointer.
DialogoDeAtualizacaoDoApp::DialogoDeAtualizacaoDoApp(ui_kit::DialogContextPtr contexto,
                                                     std::shared_ptr<core::AtualizacaoDoApp> servico,
                                                     UpdateDialogOptions opcoes)
    : DialogoDeAtualizacaoDoApp(std::move(contexto), std::move(servico), std::move(opcoes),
                                Gtk::manage(new ConteudoDaAtualizacao())) {}

// servico must not be null, as it is dereferenced for the frame options. The base is initialised
// before the members, so that read happens while servico still holds the service; only then is it
// moved into servico_.
DialogoDeAtualizacaoDoApp::DialogoDeAtualizacaoDoApp(ui_kit::DialogContextPtr contexto,
                                                     std::shared_ptr<core::AtualizacaoDoApp> servico,
                                                     UpdateDialogOptions opcoes, ConteudoDaAtualizacao* conteudo)
    : DialogoDesktop(std::move(contexto), opcoesDoQuadro(*servico, conteudo)),
      servico_(std::move(servico)),
      opcoes_(std::move(opcoes)),
      c_(conteudo) {
  set_name("dialogo-de-atualizacao");
  // Must come before atualizar, because definirBotoes copies opcoes_.exit into the quit button's
  // handler and an empty function there would throw when called.
  if (!opcoes_.exit) opcoes_.exit = [] { return shell::JanelaDesktop::instance().aoPedirFechamento(); };
  ligacao_ = ui_kit::NotifierConnection(*servico_, servico_->addListener([this] { atualizar(); }));
  atualizar();
}

// Repaints everything from the service's present values, so it can run at any time and in any
// phase. Only the bar's last value and the button set are remembered between calls, to avoid
// needless updates.
void DialogoDeAtualizacaoDoApp::atualizar() {
  const l10n::AppLocalizationsPtr t = l10n::currentLocalizations();
  const FaseDaAtualizacao fase = servico_->fase();
  const auto& manifesto = servico_->manifesto();
  definirSubtitulo(manifesto ? versaoDisponivel(manifesto->versionName) : std::string());
  definirIcone(fase == FaseDaAtualizacao::falhou ? "error_outline" : "system_update_alt",
               fase == FaseDaAtualizacao::falhou ? ui_kit::paleta::vermelhoDePerigo : ui_kit::paleta::vermelhoDaMarca);

  // The notes are chosen by language code, not by the full locale. A locale name that does not
  // parse falls back to English.
  const std::string idioma =
      l10n::AppLocale::parse(localidadeDosTextos(t)).value_or(l10n::AppLocale("en")).languageCode();
  const std::string notas = manifesto ? shell::notasDaAtualizacao(*manifesto, idioma) : std::string();
  const bool comNotas = shell::mostraCaixaDeNotas(fase, notas);
  c_->caixa.definir(l10n::localizedOr(t, &M::updateWhatsNew, "Novidades"), notas);
  c_->caixa.set_visible(comNotas);

  // The size comes from the manifest, so without one the download part stays hidden even in the
  // download phase. This test also guards the dereference below.
  const bool baixando = fase == FaseDaAtualizacao::baixando && manifesto;
  c_->download.set_visible(baixando);
  if (baixando) {
    const std::string localidade = localidadeDosTextos(t);
    // The progress is a fraction of this total: with 80,000,000 bytes and a progress of 0.25, the
    // line is written from 20,000,000 bytes done.
    const double total = double(manifesto->tamanhoBytes);
    c_->baixando.set_text(l10n::localizedOr(t, &M::updateDownloading, "Baixando a atualização"));
    // The kit writes nothing for zero bytes; the line still reads "0 B of ...".
    std::string feito = ui_kit::formatarTamanho(total * servico_->progresso(), localidade);
    if (feito.empty()) feito = "0 B";
    const std::string tamanho = ui_kit::formatarTamanho(total, localidade);
    c_->progresso.set_text(l10n::localizedOr(
        t, [&](const l10n::AppLocalizations& m) { return m.updateDownloadProgress(feito, tamanho); },
        feito + " de " + tamanho));
    // An unset valorDaBarra_ differs from any number, so the first value of a download always
    // reaches the bar; repeated values are skipped.
    if (valorDaBarra_ != servico_->progresso()) {
      valorDaBarra_ = servico_->progresso();
      c_->barraDoDownload.definirValor(valorDaBarra_);
    }
  } else {
    // Outside a download the bar returns to zero and its last value is forgotten. A retry then
    // starts from an empty bar, and its first progress is applied even if it equals the last one
    // of the failed attempt.
    valorDaBarra_.reset();
    c_->barraDoDownload.definirValor(0.0);
  }

  const bool instalando = fase == FaseDaAtualizacao::instalando;
  c_->instalacao.set_visible(instalando);
  c_->instalando.set_text(l10n::localizedOr(t, &M::updateInstalling, "Instalando e reiniciando"));
  c_->notaDaInstalacao.set_text(
      l10n::localizedOr(t, &M::updateRestartNote, "O app fecha sozinho e abre de novo quando terminar."));

  const bool falhou = fase == FaseDaAtualizacao::falhou;
  c_->falha.set_visible(falhou);
  // The gap separates the failure text from the notes above it; without notes it would only add
  // empty space under the header.
  c_->falha.set_margin_top(falhou && comNotas ? core::scaledPx(14) : 0);
  if (falhou) {
    const auto motivo = servico_->motivoDaFalha();
    c_->falha.set_text(l10n::localizedOr(
        t, [&](const l10n::AppLocalizations& m) { return shell::textoDoMotivoDaFalha(m, motivo); },
        "Não foi possível atualizar. Tente de novo."));
  }

  // Nothing shows between the header and the buttons in some phases: no gap for it then.
  c_->set_visible(comNotas || baixando || instalando || falhou);
  // The phase alone decides the button set, so it is passed on after every repaint and
  // definirBotoes drops the repeats.
  definirBotoes(shell::botoesDaAtualizacao(fase));
}

void DialogoDeAtualizacaoDoApp::definirBotoes(shell::UpdateButtons botoes) {
  botoes_ = botoes;
  // Progress notifications arrive with the same set again and again. Rebuilding each time would
  // replace the button the user is focusing or pressing.
  if (botoesMostrados_ == botoes) return;
  botoesMostrados_ = botoes;
  primario_ = secundario_ = nullptr;
  std::vector<Gtk::Widget*> acoes;
  // The handlers hold the service through this shared pointer and do not capture the dialog, so an
  // update they start does not depend on the dialog staying alive.
  auto servico = servico_;
  // Cancelling is the only action in this set, so it takes the focus although it sits in
  // secundario_; primario_ stays null.
  if (botoes == shell::UpdateButtons::cancelar) {
    ui_kit::ButtonOptions cancelar;
    cancelar.label = l10n::localizedOr(&M::cancelAction, "Cancelar");
    cancelar.variant = ui_kit::VarianteDoBotao::fantasma;
    cancelar.onPressed = [servico] { cancelarDownload(*servico); };
    cancelar.autofocus = true;
    secundario_ = Gtk::manage(new ui_kit::BotaoDesktop(cancelar));
    secundario_->set_name("botao-cancelar");
    acoes.push_back(secundario_);
  } else if (botoes != shell::UpdateButtons::nenhum) {
    ui_kit::ButtonOptions sair;
    sair.label = l10n::localizedOr(&M::quitAction, "Sair");
    sair.variant = ui_kit::VarianteDoBotao::fantasma;
    // Through the window's close request, so running downloads still ask before quitting.
    sair.onPressed = [acao = opcoes_.exit] { core::detach(acao(), "DialogoDeAtualizacaoDoApp.sair"); };
    secundario_ = Gtk::manage(new ui_kit::BotaoDesktop(sair));
    secundario_->set_name("botao-sair");
    // The sets handled here share the quit button and the same call to atualizarAgora. Starting
    // and retrying differ only in label, icon and widget name.
    const bool tentar = botoes == shell::UpdateButtons::sairETentarDeNovo;
    ui_kit::ButtonOptions atualizar;
    atualizar.label = tentar ? l10n::localizedOr(&M::retryAction, "Tentar Novamente")
                             : l10n::localizedOr(&M::updateNowAction, "Atualizar agora");
    atualizar.icon = tentar ? "refresh" : "download";
    atualizar.variant = ui_kit::VarianteDoBotao::primario;
    atualizar.autofocus = true;
    atualizar.onPressed = [servico] { core::detach(servico->atualizarAgora(), "DialogoDeAtualizacaoDoApp.atualizarAgora"); };
    primario_ = Gtk::manage(new ui_kit::BotaoDesktop(atualizar));
    primario_->set_name(tentar ? "botao-tentar-de-novo" : "botao-atualizar-agora");
    acoes = {secundario_, primario_};
  }
  // For nenhum the list is empty, which leaves the dialog with no buttons.
  definirAcoes(std::move(acoes));
}

core::Task<void> mostrarDialogoDeAtualizacaoEm(ui_kit::DesktopNavigator* navegador,
                                               std::shared_ptr<core::AtualizacaoDoApp> servico,
                                               UpdateDialogOptions opcoes) {
  // Without a navigator or a service nothing opens and the task simply completes. This also
  // upholds the dialog's need for a non-null service.
  if (!navegador || !servico) co_return;
  ui_kit::ShowDialogOptions mostrar;
  // Together with the frame's disabled Escape, missing close button and empty onClose, these leave
  // the buttons as the user's way to act on the dialog.
  mostrar.barrierDismissible = false;
  mostrar.refusesBack = true;
  // The builder keeps its own copies of the service and the options, so it does not refer to this
  // coroutine's parameters.
  auto construtor = [servico, opcoes](ui_kit::DialogContextPtr contexto) -> Gtk::Widget* {
    return new DialogoDeAtualizacaoDoApp(std::move(contexto), servico, opcoes);
  };
  auto aberto = ui_kit::mostrarDialogoEm(navegador, construtor, mostrar);
  co_await aberto;
}

// Not a coroutine itself: the navigator is looked up during the call, so contexto is not needed
// afterwards and may go away while the dialog is open.
core::Task<void> mostrarDialogoDeAtualizacao(Gtk::Widget* contexto, std::shared_ptr<core::AtualizacaoDoApp> servico,
                                             UpdateDialogOptions opcoes) {
  return mostrarDialogoDeAtualizacaoEm(ui_kit::DesktopNavigator::of(contexto), std::move(servico), std::move(opcoes));
}

using ui_kit::paleta::textoApagado;
using ui_kit::paleta::textoClaro;

ConteudoDaAtualizacao::ConteudoDaAtualizacao() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("conteudo-da-atualizacao");
  ui_kit::estiloDoTexto(baixando, textoClaro, 13.5, 500);
  textoQueQuebra(baixando);
  baixando.set_margin_bottom(core::scaledPx(12));
  progresso.set_xalign(0);
  progresso.set_margin_top(core::scaledPx(8));
  ui_kit::estiloDoTexto(progresso, textoApagado, 12);
  download.pack_start(baixando, Gtk::PACK_SHRINK);
  download.pack_start(barraDoDownload, Gtk::PACK_SHRINK);
  download.pack_start(progresso, Gtk::PACK_SHRINK);

  ui_kit::estiloDoTexto(instalando, textoClaro, 13.5, 500);
  textoQueQuebra(instalando);
  instalando.set_margin_bottom(core::scaledPx(12));
  notaDaInstalacao.set_margin_top(core::scaledPx(8));
  textoQueQuebra(notaDaInstalacao);
  ui_kit::estiloDoTexto(notaDaInstalacao, textoApagado, 12);
  instalacao.pack_start(instalando, Gtk::PACK_SHRINK);
  instalacao.pack_start(barraDaInstalacao, Gtk::PACK_SHRINK);
  instalacao.pack_start(notaDaInstalacao, Gtk::PACK_SHRINK);

  textoQueQuebra(falha);
  falha.set_name("falha-da-atualizacao");
  ui_kit::estiloDoTexto(falha, ui_kit::paleta::vermelhoDePerigo, 13.5);

  // Children are shown before no_show_all is set, since the flag would make the part's own
  // show_all do nothing. From then on atualizar alone decides which parts are visible.
  for (Gtk::Widget* parte : std::initializer_list<Gtk::Widget*>{&caixa, &download, &instalacao, &falha}) {
    pack_start(*parte, Gtk::PACK_SHRINK);
    parte->show_all();
    parte->set_no_show_all(true);
  }
}

using ui_kit::paleta::textoSuave;

// Makes a label wrap at the width it is given. One character as the natural width keeps long text
// from widening the dialog, and WRAP_WORD_CHAR breaks inside a word that is longer than a line.
void textoQueQuebra(Gtk::Label& rotulo) {
  rotulo.set_xalign(0);
  rotulo.set_line_wrap(true);
  rotulo.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  rotulo.set_max_width_chars(1);
}

CaixaDeNotas::CaixaDeNotas(const std::string& rotulo, const std::string& notas) : dentro_(Gtk::ORIENTATION_VERTICAL) {
  set_name("caixa-de-notas");
  ui_kit::estiloProprio(*this, "background-color: " + ui_kit::hex(0x25252E).css() + "; border: " +
                                   std::to_string(core::scaledPx(1)) + "px solid " + ui_kit::branco(0.08).css() +
                                   "; border-radius: " + std::to_string(core::scaledPx(12)) + "px;");
  // No horizontal scrolling, so the notes must wrap to the box; vertically it scrolls only past
  // the maximum height.
  rolagem_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  rolagem_.set_min_content_height(core::scaledPx(40));
  rolagem_.set_max_content_height(core::scaledPx(190));
  dentro_.set_margin_left(core::scaledPx(16));
  dentro_.set_margin_top(core::scaledPx(14));
  dentro_.set_margin_right(core::scaledPx(8));
  dentro_.set_margin_bottom(core::scaledPx(14));
  rotulo_.set_xalign(0);
  ui_kit::estiloDoTexto(rotulo_, textoSuave, 12, 600);
  notas_.set_margin_top(core::scaledPx(8));
  textoQueQuebra(notas_);
  notas_.set_selectable(false);
  ui_kit::estiloDoTexto(notas_, textoSuave, 13.5);
  dentro_.pack_start(rotulo_, Gtk::PACK_SHRINK);
  dentro_.pack_start(notas_, Gtk::PACK_SHRINK);
  rolagem_.add(dentro_);
  pack_start(rolagem_, true, true);
  definir(rotulo, notas);
}

void CaixaDeNotas::on_size_allocate(Gtk::Allocation& alocacao) {
  Gtk::Box::on_size_allocate(alocacao);
  // A scrolled window asks its content's height without the width; the notes' height at the
  // width they really get decides the box's (at most 190 px, then they scroll).
  int minimo = 0, natural = 0;
  dentro_.get_preferred_height_for_width(std::max(1, alocacao.get_width()), minimo, natural);
  // At scale 1, notes that need 120 px get a box of 120, while notes that need 400 get 190 and
  // scroll. The cap also keeps the minimum from exceeding the maximum content height.
  const int altura = std::min(natural, core::scaledPx(190));
  // Once the height matches, nothing more is scheduled; without this test each allocation would
  // cause another resize without end.
  if (altura > 0 && altura != rolagem_.get_min_content_height()) {
    // Changing the minimum height asks for a new layout, which must not happen inside the current
    // allocation, so it waits for an idle turn. track_obj drops the call if the box is destroyed
    // first.
    Glib::signal_idle().connect_once(
        sigc::track_obj([this, altura] { rolagem_.set_min_content_height(altura); }, *this), ui_kit::kAfterEventPriority);
  }
}

void CaixaDeNotas::definir(const std::string& rotulo, const std::string& notas) {
  // Glib::ustring changes case by Unicode character, so accented letters in UTF-8 labels become
  // capitals too, as in "Versão" to "VERSÃO".
  rotulo_.set_text(Glib::ustring(rotulo).uppercase());
  notas_.set_text(notas);
}

}  // namespace narvo::frame
