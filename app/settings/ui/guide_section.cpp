/*
 * Shows the state of the programme guide in a card and lets the user set its XMLTV link in a field
 * below. The constructor fills the field's buffer from the source the service holds, builds the
 * page and then starts listening; each notification redraws the card alone. Enter in the field and
 * the card's reload button both lead to applyGuideUrl, which reads the shared buffer, applies the
 * link and puts an invalid-link message on the field. The service and the provider may both be
 * null, and the tab is still drawn.
 */
#include "app/settings/ui/guide_section.hpp"

#include <gtkmm/spinner.h>

#include <chrono>
#include <ctime>

#include "app/catalogue/xtream_provider.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/date_format_locale.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/library/download_controls.hpp"
#include "app/settings/regras_das_secoes.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/settings/ui/partes_das_abas.hpp"
#include "app/settings/ui/settings_group.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/sources/epg_service.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

using M = l10n::GeneratedMessages;

namespace pal = ui_kit::paleta;
using core::scaledPx;

namespace {

// Turns the load time into a date and a clock time joined by a space. The date follows the locale,
// while hour and minute come from the machine's time zone through localtime_r: a load at 14:05
// local time passes 14 and 5 to the shell's formatter.
std::string horaDoGuia(core::WallTime quando, const std::string& local) {
  // The cast changes only the tick unit, to the one that system_clock's to_time_t takes.
  const auto instante = std::chrono::time_point_cast<std::chrono::system_clock::duration>(quando);
  const std::time_t segundos = std::chrono::system_clock::to_time_t(instante);
  std::tm partes{};
  localtime_r(&segundos, &partes);
  return l10n::formatDate(instante, "yMd", l10n::dateFormatLocale(local)) + " " +
         shell::formatarHoraMinuto(partes.tm_hour, partes.tm_min);
}

}  // namespace

GuideSection::GuideSection(std::shared_ptr<sources::EpgService> guia,
                           std::shared_ptr<catalogue::XtreamProvider> catalogo)
    : RebuildableSection(
          AbaDeConfiguracoes::guia,
          l10n::localizedOr(&M::guideSettingsSubtitle, "Gerenciar guia de programação e fontes de dados")),
      guia_(std::move(guia)),
      catalogo_(std::move(catalogo)) {
  // The field gets what definir returns, and applyGuideUrl passes the text back through valorReal.
  // The text on screen must therefore not be taken for the link itself.
  if (guia_ && guia_->source() && !guia_->source()->empty()) campo_->set_text(link_.definir(*guia_->source()));
  rebuild();
  // Listening starts once the card exists. The connection is the last member declared, so it is
  // destroyed before the pointers that the listener reads.
  if (guia_) ligacao_ = ui_kit::NotifierConnection(*guia_, guia_->addListener([this] { preencherCartao(); }));
}

// Resolves the field's text to the real link and applies it, also when the text hasn't changed,
// which is how the reload button works. Without a service it does nothing.
void GuideSection::applyGuideUrl() {
  if (!guia_) return;
  // A missing provider counts as having no active account.
  const bool contaAtiva = catalogo_ && catalogo_->activeAccount();
  const std::string valor = link_.valorReal(std::string(campo_->get_text()));
  const AplicacaoDoGuia r = aplicarLinkDoGuia(*guia_, contaAtiva, valor);
  // Any result other than an invalid link sets an empty message, so a corrected link clears the
  // earlier error.
  if (caixa_)
    caixa_->definirErro(r == AplicacaoDoGuia::linkInvalido ? l10n::localizedOr(&M::epgInvalidUrl, "URL inválida") : "");
}

// Empties the card and fills it again from the service's present state. Loading wins over loaded:
// a guide that is reloaded shows the spinner, not the check mark. With no service the card reads
// as having no guide and counts 0 channels.
void GuideSection::preencherCartao() {
  if (!cartao_) return;
  ui_kit::discardChildren(*cartao_);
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
  const std::string estado = carregando  ? l10n::localizedOr(&M::loadingStatus, "Carregando...")
                             : carregado ? l10n::localizedOr(&M::guideSyncedLabel, "Sincronizado")
                                         : l10n::localizedOr(&M::noGuideInformation, "Sem informações do guia");
  auto* titulo = ui_kit::rotuloComEstilo(estado, pal::textoClaro, 16, 700);
  titulo->set_name("estado_do_guia");
  titulo->set_xalign(0);
  textos->pack_start(*titulo, Gtk::PACK_SHRINK);
  const std::string local = library::displayLocale();
  std::string linha = l10n::localizedOr(&M::channelsTitle, "Canais") + ": " +
                      shell::formatarNumero(guia_ ? static_cast<double>(guia_->channels().size()) : 0, 0, local);
  if (guia_ && guia_->lastLoadTime())
    linha += "  \u00b7  " + l10n::localizedOr(&M::guideUpdatedLabel, "Atualizado") + ": " +
             horaDoGuia(*guia_->lastLoadTime(), local);
  auto* detalhe = ui_kit::rotuloComEstilo(linha, pal::textoApagado, 13);
  detalhe->set_name("detalhe_do_guia");
  detalhe->set_xalign(0);
  textos->pack_start(*detalhe, Gtk::PACK_SHRINK);
  cartao->pack_start(*textos, Gtk::PACK_EXPAND_WIDGET);
  ui_kit::ButtonOptions recarregar;
  recarregar.label = carregando ? l10n::localizedOr(&M::loadingStatus, "Carregando...")
                                : l10n::localizedOr(&M::reloadGuideAction, "Recarregar guia");
  recarregar.icon = "refresh";
  recarregar.variant = ui_kit::VarianteDoBotao::secundario;
  recarregar.compact = true;
  recarregar.busy = carregando;
  // While loading, the button gets no handler, so a press can't start a second load. A later
  // redraw outside loading makes a new button with the handler.
  if (!carregando) recarregar.onPressed = [this] { applyGuideUrl(); };
  auto* botao = Gtk::make_managed<ui_kit::BotaoDesktop>(std::move(recarregar));
  botao->set_name("recarregar_guia");
  botao->set_valign(Gtk::ALIGN_CENTER);
  cartao->pack_start(*botao, Gtk::PACK_SHRINK);
  // GTK widgets start hidden, so the new children of a card already on screen must be shown here.
  cartao->show_all();
}

// Makes new widgets on each rebuild and points cartao_ and caixa_ at them. The buffer belongs to
// the section, so typed text carries over to the new field.
void GuideSection::build() {
  cartao_ = cartaoDasAbas("cartao_do_guia", 14);
  preencherCartao();
  append(cartao_);

  auto* grupo = Gtk::make_managed<SettingsGroup>(
      l10n::localizedOr(&M::guideDataSourceHeader, "FONTE DE DADOS"),
      l10n::localizedOr(&M::epgAutoDetectHint,
                        "O sistema tenta detectar o EPG automaticamente. Só altere se o guia não estiver carregando."));
  ui_kit::FieldOptions oc;
  oc.controller = campo_;
  oc.label = l10n::localizedOr(&M::xmltvUrlLabel, "URL do XMLTV");
  oc.hint = "https://\u2026";
  oc.prefixIcon = "link";
  oc.purpose = Gtk::INPUT_PURPOSE_URL;
  // The submitted text is ignored because applyGuideUrl reads the same buffer.
  oc.onSubmitted = [this](const std::string&) { applyGuideUrl(); };
  auto* campo = Gtk::make_managed<ui_kit::CampoDeTextoDesktop>(std::move(oc));
  campo->set_name("caixa_do_guia");
  caixa_ = campo;
  campo->entrada().set_name("campo_do_guia");
  ui_kit::estiloProprio(*campo, "padding: " + ui_kit::cssLength(14) + ";");
  grupo->addRow(campo);
  append(grupo);
}

std::unique_ptr<Gtk::Widget> buildGuideSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<GuideSection>(e.findOrNull<sources::EpgService>(),
                                        e.findOrNull<catalogue::XtreamProvider>());
}

}  // namespace narvo::settings
