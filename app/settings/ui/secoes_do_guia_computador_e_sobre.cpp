// The guide, computer and about tabs, the update row, and the eight tabs' builders.
#include <gtkmm/spinner.h>

#include <chrono>
#include <ctime>

#include "app/account/auth_provider.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/sources/epg_service.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/date_format_locale.hpp"
#include "app/library/download_controls.hpp"
#include "app/library/download_storage.hpp"
#include "app/settings/ui/secoes_das_abas.hpp"
#include "app/settings/ui/secoes_das_configuracoes.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/shell/preferencias_de_reproducao.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/ui_kit/images/decoded_image_cache.hpp"
#include "app/ui_kit/link_externo.hpp"
#include "app/ui_kit/markdown/documentos_legais.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/dialogo_de_documento_legal.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/logo_animado.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

l10n::AppLocalizationsPtr textosDasAbas();
SettingsRow* linhaDasAbas(const std::string& nome, OpcoesDaLinha o);
SettingsSwitch* interruptorDasAbas(const std::string& nome, bool valor, std::function<void(bool)> mudar,
                                   std::string rotulo);

namespace {

// Builds the horizontal card that heads the guide and about tabs. espaco is passed unscaled, 14 or
// 16 for instance, and scaled here. The box is managed, so the container it is added to owns it
// and callers hold a plain pointer.
Gtk::Box* cartaoDasAbas(const std::string& nome, int espaco) {
  auto* c = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(espaco));
  c->set_name(nome);
  ui_kit::estiloProprio(*c, "background-color: " + ui_kit::branco(0.04).css() + "; border: " + medidaCss(1) +
                                " solid " + ui_kit::branco(0.06).css() + "; border-radius: " + medidaCss(14) +
                                "; padding: " + medidaCss(18) + ";");
  return c;
}

// Joins a date written for the given locale to the hour and minute in the computer's own time
// zone. On a machine three hours behind UTC, a guide loaded at 17:05 UTC gives tm_hour 14 and
// tm_min 5.
std::string horaDoGuia(core::WallTime quando, const std::string& local) {
  // to_time_t takes only the system clock's own time_point, so a WallTime of another precision has
  // to be cast first.
  const auto instante = std::chrono::time_point_cast<std::chrono::system_clock::duration>(quando);
  const std::time_t segundos = std::chrono::system_clock::to_time_t(instante);
  std::tm partes{};
  // localtime_r writes into the caller's buffer, whereas localtime would share a static one.
  localtime_r(&segundos, &partes);
  return l10n::formatDate(instante, "yMd", l10n::dateFormatLocale(local)) + " " +
         shell::formatarHoraMinuto(partes.tm_hour, partes.tm_min);
}

}  // namespace

// ---- GuideSection -------------------------------------------------------------------------------

GuideSection::GuideSection(std::shared_ptr<sources::EpgService> guia, std::shared_ptr<catalogue::XtreamProvider> catalogo)
    : RebuildableSection(AbaDeConfiguracoes::guia, textosDasAbas()->guideSettingsSubtitle()),
      guia_(std::move(guia)),
      catalogo_(std::move(catalogo)) {
  // The field receives what link_.definir returns, and applyGuideUrl passes the field's text
  // through link_.valorReal, so the shown text is not used as the link directly. A missing
  // service, a missing source and an empty source all leave the field as it is.
  if (guia_ && guia_->source() && !guia_->source()->empty()) campo_->set_text(link_.definir(*guia_->source()));
  reconstruir();
  // A guide notification refills only the card. Rebuilding the whole section would also replace
  // the text field while the user may be typing in it. The callback captures this, so the
  // connection is kept as a member beside the section's other state.
  if (guia_) ligacao_ = ui_kit::NotifierConnection(*guia_, guia_->addListener([this] { preencherCartao(); }));
}

// Reached from both the field's submit and the card's reload button, so reloading also applies
// whatever link is in the field at that moment. Without a guide service it does nothing.
void GuideSection::applyGuideUrl() {
  if (!guia_) return;
  // True only when there is a catalogue provider and it has an active account; aplicarLinkDoGuia
  // gets this along with the link.
  const bool contaAtiva = catalogo_ && catalogo_->activeAccount();
  const std::string valor = link_.valorReal(std::string(campo_->get_text()));
  const AplicacaoDoGuia r = aplicarLinkDoGuia(*guia_, contaAtiva, valor);
  // Only linkInvalido brings up the error text. Any other result passes an empty message, which
  // replaces an error left by an earlier attempt.
  if (caixa_) caixa_->definirErro(r == AplicacaoDoGuia::linkInvalido ? textosDasAbas()->epgInvalidUrl() : "");
}

// Empties the card and fills it again from the service's present state, keeping the card widget
// itself in place. construir calls it for the first fill and the listener for each later one; the
// guard covers a call made before a card exists.
void GuideSection::preencherCartao() {
  if (!cartao_) return;
  ui_kit::discardChildren(*cartao_);
  auto t = textosDasAbas();
  // Loading takes precedence over loaded: during a reload of a guide that is already there, the
  // spinner and loading text show instead of the check mark. With no service both flags are false,
  // and the card shows the error icon and the "no information" text.
  const bool carregando = guia_ && guia_->isLoading();
  const bool carregado = guia_ && guia_->isLoaded();
  auto* cartao = cartao_;
  if (carregando) {
    auto* giro = Gtk::make_managed<Gtk::Spinner>();
    giro->start();
    giro->set_size_request(scaledPx(22), scaledPx(22));
    ui_kit::estiloProprio(*giro, "color: " + pal::vermelhoDaMarca.css() + ";");
    giro->set_valign(Gtk::ALIGN_CENTER);
    cartao->pack_start(*giro, Gtk::PACK_SHRINK);
  } else {
    auto* icone = ui_kit::criarIcone(carregado ? "check_circle" : "error_outline", 26);
    ui_kit::estiloDoTexto(*icone, carregado ? pal::verdeDeSucesso : pal::vermelhoDePerigo);
    icone->set_valign(Gtk::ALIGN_CENTER);
    cartao->pack_start(*icone, Gtk::PACK_SHRINK);
  }
  auto* textos = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(4));
  textos->set_valign(Gtk::ALIGN_CENTER);
  const std::string estado = carregando ? t->loadingStatus() : carregado ? t->guideSyncedLabel() : t->noGuideInformation();
  auto* titulo = ui_kit::rotuloComEstilo(estado, pal::textoClaro, 16, 700);
  titulo->set_name("estado_do_guia");
  titulo->set_xalign(0);
  textos->pack_start(*titulo, Gtk::PACK_SHRINK);
  const std::string local = library::displayLocale();
  // Without a service the count is written as 0, so the detail line always has its channel part.
  // The time is added only once a load has been recorded.
  std::string linha = t->channelsTitle() + ": " +
                      shell::formatarNumero(guia_ ? static_cast<double>(guia_->channels().size()) : 0, 0, local);
  if (guia_ && guia_->lastLoadTime())
    linha += "  \u00b7  " + t->guideUpdatedLabel() + ": " + horaDoGuia(*guia_->lastLoadTime(), local);
  auto* detalhe = ui_kit::rotuloComEstilo(linha, pal::textoApagado, 13);
  detalhe->set_name("detalhe_do_guia");
  detalhe->set_xalign(0);
  textos->pack_start(*detalhe, Gtk::PACK_SHRINK);
  cartao->pack_start(*textos, Gtk::PACK_EXPAND_WIDGET);
  ui_kit::ButtonOptions recarregar;
  recarregar.rotulo = carregando ? t->loadingStatus() : t->reloadGuideAction();
  recarregar.icone = "refresh";
  recarregar.variante = ui_kit::VarianteDoBotao::secundario;
  recarregar.compacto = true;
  recarregar.ocupado = carregando;
  // The handler is left unset during a load, so pressing the button then cannot start a second one
  // from here.
  if (!carregando) recarregar.onPressed = [this] { applyGuideUrl(); };
  auto* botao = Gtk::make_managed<ui_kit::BotaoDesktop>(std::move(recarregar));
  botao->set_name("recarregar_guia");
  botao->set_valign(Gtk::ALIGN_CENTER);
  cartao->pack_start(*botao, Gtk::PACK_SHRINK);
  // New GTK 3 children start hidden, so each refill has to show them, also when the card itself is
  // already on screen.
  cartao->show_all();
}

// Creates new widgets on each rebuild and points cartao_ and caixa_ at them, so that
// preencherCartao and applyGuideUrl reach the current ones. Both are owned by the containers they
// are added to.
void GuideSection::construir() {
  auto t = textosDasAbas();
  cartao_ = cartaoDasAbas("cartao_do_guia", 14);
  preencherCartao();
  adicionar(cartao_);

  auto* grupo = Gtk::make_managed<SettingsGroup>(t->guideDataSourceHeader(), t->epgAutoDetectHint());
  ui_kit::FieldOptions oc;
  // campo_ belongs to the section and not to the field widget, so the typed text outlasts a
  // rebuild, and applyGuideUrl can read it without going through the widget.
  oc.controlador = campo_;
  oc.rotulo = t->xmltvUrlLabel();
  oc.dica = "https://\u2026";
  oc.iconeDoPrefixo = "link";
  oc.finalidade = Gtk::INPUT_PURPOSE_URL;
  oc.onSubmitted = [this](const std::string&) { applyGuideUrl(); };
  auto* campo = Gtk::make_managed<ui_kit::CampoDeTextoDesktop>(std::move(oc));
  campo->set_name("caixa_do_guia");
  caixa_ = campo;
  campo->entrada().set_name("campo_do_guia");
  ui_kit::estiloProprio(*campo, "padding: " + medidaCss(14) + ";");
  grupo->adicionarLinha(campo);
  adicionar(grupo);
}

// ---- ComputerSection ----------------------------------------------------------------------------

ComputerSection::ComputerSection(std::shared_ptr<shell::PreferenciasDesktop> desktop,
                                 std::shared_ptr<shell::AcoesDesktop> acoes, shell::JanelaDesktop* janela)
    : RebuildableSection(AbaDeConfiguracoes::computador, textosDasAbas()->desktopSectionSubtitle()),
      desktop_(std::move(desktop)),
      acoes_(std::move(acoes)),
      janela_(janela) {
  ouvir(desktop_.get());
  reconstruir();
  // The first build happens without the autostart row, since its state is not known yet. The read
  // runs detached and rebuilds the section when it finishes, so the constructor does not wait for
  // it.
  core::detach(loadAutostartState(), "ComputerSection.loadAutostartState");
}

// Reads whether autostart is on, then records that and makes the row available. Without the
// desktop preferences it ends at once and the row never appears.
core::Task<void> ComputerSection::loadAutostartState() {
  if (!desktop_) co_return;
  core::LifetimeToken vivo = vida();
  const bool existe = co_await lerInicioAutomatico(desktop_, vivo);
  // The section may have been destroyed while the read was suspended. The token is taken before
  // the co_await and tested here, before any member is touched.
  if (!vivo) co_return;
  autostartSupported_ = true;
  autostartEnabled_ = existe;
  reconstruir();
}

// Asks for the change first and stores the new state only if it succeeded, so autostartEnabled_
// never runs ahead of the system. Both outcomes rebuild the section, because the switch may
// already have moved under the user's hand.
core::Task<void> ComputerSection::toggleAutostart(bool ligar) {
  if (!desktop_) co_return;
  core::LifetimeToken vivo = vida();
  const bool feito = co_await alternarInicioAutomatico(desktop_, ligar, vivo);
  if (!vivo) co_return;
  if (feito) {
    autostartEnabled_ = ligar;
    reconstruir();
  } else {
    ui_kit::mostrarAviso(textosDasAbas()->actionFailed(), {.erro = true});
    reconstruir();  // the switch glides back to the state that stands
  }
}

// Drops the decoded images at once, then waits for the cache manager to empty its own store.
// Nothing after the co_await touches a member, so unlike the autostart coroutines this one needs
// no lifetime token.
core::Task<void> ComputerSection::clearCache() {
  ui_kit::DecodedImageCache::shared().clear();
  try {
    std::shared_ptr<ui_kit::ImageCacheManager> cache = ui_kit::ImageCacheManager::instance();
    co_await cache->emptyCache();
  } catch (...) {
    // Clearing is best effort; the posters come back either way.
  }
  ui_kit::mostrarAviso(textosDasAbas()->imageCacheCleared(), {.icone = "cleaning_services"});
}

// Builds two groups, window and storage. The autostart and exit confirmation rows depend on state
// or on a provider being there; the other rows are added in any case, and their handlers do
// nothing when their target is null.
void ComputerSection::construir() {
  auto t = textosDasAbas();
  auto* janela = Gtk::make_managed<SettingsGroup>(t->windowSectionTitle());
  if (autostartSupported_) {
    OpcoesDaLinha o;
    o.title = t->startWithSystem();
    o.subtitle = t->startWithSystemHint();
    o.icon = "rocket_launch";
    // The switch hands over the state it was moved to, while a tap on the row negates
    // autostartEnabled_ as it stands at the time of the tap. Both end in toggleAutostart.
    o.trailing = interruptorDasAbas(
        "interruptor_iniciar", autostartEnabled_,
        [this](bool v) { core::detach(toggleAutostart(v), "ComputerSection.toggleAutostart"); }, o.title);
    o.onTap = [this] { core::detach(toggleAutostart(!autostartEnabled_), "ComputerSection.toggleAutostart"); };
    janela->adicionarLinha(linhaDasAbas("linha_iniciar", std::move(o)));
  }
  // The handlers hold their own shared pointer to the preferences, so they do not depend on the
  // section staying alive. The row's tap reads the preference when it happens, not the value from
  // the time of the build.
  if (auto d = desktop_) {
    OpcoesDaLinha o;
    o.title = t->askBeforeClosing();
    o.subtitle = t->confirmExitHint();
    o.icon = "exit_to_app";
    o.trailing = interruptorDasAbas(
        "interruptor_confirmar", d->confirmarSaida(),
        [d](bool v) { core::detach(d->definirConfirmarSaida(v), "ComputerSection.confirmExit"); }, o.title);
    o.onTap = [d] { core::detach(d->definirConfirmarSaida(!d->confirmarSaida()), "ComputerSection.confirmExit"); };
    janela->adicionarLinha(linhaDasAbas("linha_confirmar", std::move(o)));
  }
  OpcoesDaLinha ot;
  ot.title = t->resetWindowBounds();
  ot.icon = "aspect_ratio";
  // The window is captured as a plain pointer. The null test covers only a section built without
  // one; the section does not keep the window alive, so the window has to outlast it.
  ot.onTap = [j = janela_] {
    if (j) core::detach(j->restaurarTamanho(), "ComputerSection.restoreSize");
  };
  janela->adicionarLinha(linhaDasAbas("linha_tamanho", std::move(ot)));
  OpcoesDaLinha oa;
  oa.title = t->keyboardShortcutsTitle();
  oa.subtitle = "Ctrl + /";
  oa.icon = "keyboard";
  oa.showChevron = true;
  oa.onTap = [a = acoes_] {
    if (a) core::detach(a->abrirAtalhos(), "ComputerSection.shortcuts");
  };
  janela->adicionarLinha(linhaDasAbas("linha_atalhos", std::move(oa)));
  adicionar(janela);

  auto* armazenamento = Gtk::make_managed<SettingsGroup>(t->storageSectionTitle());
  OpcoesDaLinha oc;
  oc.title = t->clearImageCache();
  oc.subtitle = t->clearImageCacheHint();
  oc.icon = "cleaning_services";
  oc.onTap = [this] { core::detach(clearCache(), "ComputerSection.clearCache"); };
  armazenamento->adicionarLinha(linhaDasAbas("linha_cache", std::move(oc)));
  OpcoesDaLinha od;
  od.title = t->openAppDataFolder();
  od.icon = "folder_open";
  od.showChevron = true;
  od.onTap = [] {
    std::string pasta;
    // Making sure the folder exists can throw. The exception is stopped here, before it can leave
    // the tap handler, and the tap then has no effect.
    try {
      pasta = core::ensureApplicationSupportDirectory().string();
    } catch (...) {
      return;
    }
    core::detach(library::openFolderInFileManager(pasta), "ComputerSection.openDataFolder");
  };
  armazenamento->adicionarLinha(linhaDasAbas("linha_dados", std::move(od)));
  adicionar(armazenamento);
}

// ---- UpdateStatusRow ----------------------------------------------------------------------------

UpdateStatusRow::UpdateStatusRow(std::shared_ptr<core::AtualizacaoDoApp> atualizacao,
                                 std::shared_ptr<shell::AcoesDesktop> acoes)
    : SettingsGroup(textosDasAbas()->updatesSectionTitle()),
      atualizacao_(std::move(atualizacao)),
      acoes_(std::move(acoes)) {
  set_name("grupo_de_atualizacao");
  // The row listens to the update service by itself, so a change in the update state rebuilds this
  // group's row and not the whole about tab.
  if (atualizacao_) ligacao_ = ui_kit::NotifierConnection(*atualizacao_, atualizacao_->addListener([this] { construir(); }));
  construir();
}

// Turns the service's state into one row: a title, an icon and a control at the end. It runs once
// from the constructor and again on each notification, and each run throws away the previous row.
void UpdateStatusRow::construir() {
  auto t = textosDasAbas();
  // linha_ is owned by this object and not managed by GTK, so it is taken out of the card before
  // reset destroys it. On the first run there is no row to remove.
  if (linha_) cartao().remove(*linha_);
  linha_.reset();
  // Without an update service the row still appears, with the check caption as its title and the
  // remaining fields at their defaults.
  if (atualizacao_) estado_ = linhaDeAtualizacao(*atualizacao_);
  else estado_ = LinhaDeAtualizacao{.titulo = t->checkForUpdates()};
  Gtk::Widget* trailing = nullptr;
  // Three cases: waiting shows a spinner and offers no button, atualizar shows the button that
  // opens the update dialog, and any other action shows the secondary button that starts a check.
  if (estado_.acao == LinhaDeAtualizacao::Acao::aguardar) {
    auto* giro = Gtk::make_managed<Gtk::Spinner>();
    giro->start();
    giro->set_size_request(scaledPx(18), scaledPx(18));
    trailing = giro;
  } else {
    ui_kit::ButtonOptions b;
    b.compacto = true;
    if (estado_.acao == LinhaDeAtualizacao::Acao::atualizar) {
      b.rotulo = t->updateNowAction();
      b.onPressed = [a = acoes_] {
        if (a) core::detach(a->mostrarAtualizacao(), "UpdateStatusRow.showDialog");
      };
    } else {
      b.rotulo = t->checkForUpdates();
      b.variante = ui_kit::VarianteDoBotao::secundario;
      // The handler shares ownership of the service, so a check can start even if the row has
      // gone. Without a service the button gets no handler.
      if (auto s = atualizacao_) b.onPressed = [s] { core::detach(s->procurarAtualizacao(true), "UpdateStatusRow.check"); };
    }
    auto* botao = Gtk::make_managed<ui_kit::BotaoDesktop>(std::move(b));
    botao->set_name("botao_de_atualizacao");
    botao->set_valign(Gtk::ALIGN_CENTER);
    trailing = botao;
  }
  OpcoesDaLinha o;
  o.title = estado_.titulo;
  o.subtitle = estado_.subtitulo;
  // The icon and the accent both follow disponivel, while the control at the end follows acao.
  o.icon = estado_.disponivel ? "system_update" : "verified";
  if (estado_.disponivel) o.accent = pal::vermelhoDaMarca;
  o.trailing = trailing;
  // The group holds one row: replaced in place, not appended.
  linha_ = std::make_unique<SettingsRow>(std::move(o));
  linha_->set_name("linha_de_atualizacao");
  cartao().pack_start(*linha_, Gtk::PACK_SHRINK);
  linha_->show_all();
}

// ---- AboutSection -------------------------------------------------------------------------------

AboutSection::AboutSection(std::shared_ptr<core::AtualizacaoDoApp> atualizacao,
                           std::shared_ptr<shell::AcoesDesktop> acoes)
    : RebuildableSection(AbaDeConfiguracoes::sobre, std::nullopt),
      atualizacao_(std::move(atualizacao)),
      acoes_(std::move(acoes)) {
  // The package information is fixed at build time: read at once.
  versao_ = textoDaVersao(core::applicationInfo());
  // Comes after versao_ is set, because construir reads it for the version line.
  reconstruir();
}

// Adds, from top to bottom, the product card, the update group, the legal documents and the
// support links. A rebuild creates all of them again, including an UpdateStatusRow with its own
// listener.
void AboutSection::construir() {
  auto t = textosDasAbas();
  auto* cartao = cartaoDasAbas("cartao_sobre", 16);
  auto* logo = Gtk::make_managed<ui_kit::LogoCircular>(72);
  logo->set_valign(Gtk::ALIGN_CENTER);
  cartao->pack_start(*logo, Gtk::PACK_SHRINK);
  auto* textos = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(4));
  textos->set_valign(Gtk::ALIGN_CENTER);
  auto* produto = ui_kit::rotuloComEstilo("Narvo Player", pal::textoClaro, 20, 700);
  produto->set_xalign(0);
  textos->pack_start(*produto, Gtk::PACK_SHRINK);
  // When no version text is known, linhaDaVersao is given an empty string, so the label exists
  // either way.
  auto* versao = ui_kit::rotuloComEstilo(linhaDaVersao(versao_.value_or("")), pal::textoSuave, 14);
  versao->set_name("linha_da_versao");
  versao->set_xalign(0);
  textos->pack_start(*versao, Gtk::PACK_SHRINK);
  const std::time_t agora = std::time(nullptr);
  std::tm partes{};
  localtime_r(&agora, &partes);
  // tm_year counts from 1900, so 125 gives 2025. The year is read from the computer's clock at
  // build time and changes only with a rebuild.
  auto* direitos = ui_kit::rotuloComEstilo(t->copyrightFooter(std::to_string(1900 + partes.tm_year)), pal::textoApagado, 12);
  direitos->set_xalign(0);
  textos->pack_start(*direitos, Gtk::PACK_SHRINK);
  cartao->pack_start(*textos, Gtk::PACK_EXPAND_WIDGET);
  adicionar(cartao);

  adicionar(Gtk::make_managed<UpdateStatusRow>(atualizacao_, acoes_));

  auto* legal = Gtk::make_managed<SettingsGroup>(t->termsAndPrivacyTitle());
  // The documents differ only in type, widget name and texts, so a row in this array is enough for
  // the loop below to add another one. Icon and colour follow from the document type.
  struct Documento {
    ui_kit::DocumentoLegal doc;
    std::string nome, titulo, subtitulo;
  } documentos[] = {
      {ui_kit::DocumentoLegal::termos, "linha_termos", t->termsOfUseTitle(), t->termsOfUseItemSubtitle()},
      {ui_kit::DocumentoLegal::privacidade, "linha_privacidade", t->privacyPolicyTitle(), t->privacyPolicyItemSubtitle()},
      {ui_kit::DocumentoLegal::direitosAutorais, "linha_direitos", t->copyrightPolicyTitle(),
       t->reportsAndCopyrightProtection()},
  };
  for (auto& d : documentos) {
    const ui_kit::LegalDocumentType tipo = ui_kit::tipoDoDocumento(d.doc);
    OpcoesDaLinha o;
    o.title = d.titulo;
    o.subtitle = d.subtitulo;
    o.icon = ui_kit::iconeDoDocumento(tipo);
    o.accent = ui_kit::corDoDocumento(tipo);
    o.showChevron = true;
    // doc is copied into the handler because the array ends with this method, long before a tap.
    // this is passed as the widget the document is opened from.
    o.onTap = [this, doc = d.doc] { core::detach(ui_kit::mostrarDocumentoLegal(this, doc), "AboutSection.openLegal"); };
    legal->adicionarLinha(linhaDasAbas(d.nome, std::move(o)));
  }
  adicionar(legal);

  auto* suporte = Gtk::make_managed<SettingsGroup>(t->aboutHelpTitle());
  OpcoesDaLinha of;
  of.title = t->aboutFeedbackTitle();
  of.subtitle = t->feedbackHint();
  of.icon = "report";
  of.showChevron = true;
  of.onTap = [] { core::detach(ui_kit::abrirLinkExterno(paginaDeSuporte()), "AboutSection.supportPage"); };
  suporte->adicionarLinha(linhaDasAbas("linha_suporte", std::move(of)));
  OpcoesDaLinha oe;
  const std::string email = ui_kit::enderecoDeSuporte();
  oe.title = email;
  oe.icon = "mail_outline";
  oe.showChevron = true;
  // The address is captured by value, since the local string is gone by the time the row is
  // tapped.
  oe.onTap = [email] { core::detach(ui_kit::abrirLinkExterno("mailto:" + email), "AboutSection.supportMail"); };
  suporte->adicionarLinha(linhaDasAbas("linha_email", std::move(oe)));
  adicionar(suporte);
}

// ---- Builders -----------------------------------------------------------------------------------

std::unique_ptr<Gtk::Widget> construirAccountSection(Gtk::Widget& contexto) {
  // Each builder here looks its providers up from the context widget's scope. findOrNull yields
  // null for one that is not registered, and the section is still built with what was found.
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<AccountSection>(e.findOrNull<account::AuthProvider>(), e.findOrNull<shell::AcoesDesktop>());
}

std::unique_ptr<Gtk::Widget> construirAppearanceSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<AppearanceSection>(e.findOrNull<shell::PreferenciasDesktop>(),
                                             e.findOrNull<core::SettingsProvider>());
}

std::unique_ptr<Gtk::Widget> construirLanguageSection(Gtk::Widget& contexto) {
  return std::make_unique<LanguageSection>(ui_kit::scopeOf(&contexto).findOrNull<core::SettingsProvider>());
}

std::unique_ptr<Gtk::Widget> construirPlaybackSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<PlaybackSection>(e.findOrNull<shell::PreferenciasDesktop>(),
                                           e.findOrNull<shell::PreferenciasDeReproducao>(),
                                           e.findOrNull<core::SettingsProvider>());
}

std::unique_ptr<Gtk::Widget> construirDownloadsSection(Gtk::Widget& contexto) {
  return std::make_unique<DownloadsSection>(ui_kit::scopeOf(&contexto).findOrNull<shell::PreferenciasDesktop>());
}

std::unique_ptr<Gtk::Widget> construirGuideSection(Gtk::Widget& contexto) {
  // Both providers are optional to the section: without a guide service the card shows no
  // information, and without a catalogue the link is applied as if no account were active.
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<GuideSection>(e.findOrNull<sources::EpgService>(),
                                        e.findOrNull<catalogue::XtreamProvider>());
}

std::unique_ptr<Gtk::Widget> construirComputerSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  // get() leaves the section with a plain pointer, and the shared pointer returned by the lookup
  // ends with this statement. Only the window's other owners keep it alive after that.
  return std::make_unique<ComputerSection>(e.findOrNull<shell::PreferenciasDesktop>(),
                                           e.findOrNull<shell::AcoesDesktop>(),
                                           e.findOrNull<shell::JanelaDesktop>().get());
}

std::unique_ptr<Gtk::Widget> construirAboutSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<AboutSection>(e.findOrNull<core::AtualizacaoDoApp>(), e.findOrNull<shell::AcoesDesktop>());
}

}  // namespace narvo::settings
