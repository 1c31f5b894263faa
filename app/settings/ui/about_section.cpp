#include "app/settings/ui/about_section.hpp"

#include <ctime>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/update/atualizacao_do_app.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/settings/regras_das_secoes.hpp"
#include "app/settings/ui/partes_das_abas.hpp"
#include "app/settings/ui/settings_group.hpp"
#include "app/settings/ui/settings_row.hpp"
#include "app/settings/ui/update_status_row.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/ui_kit/link_externo.hpp"
#include "app/ui_kit/markdown/documentos_legais.hpp"
#include "app/ui_kit/ui/dialogo_de_documento_legal.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/logo_animado.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

using M = l10n::GeneratedMessages;

namespace pal = ui_kit::paleta;
using core::scaledPx;

AboutSection::AboutSection(std::shared_ptr<core::AtualizacaoDoApp> update,
                           std::shared_ptr<shell::AcoesDesktop> actions)
    : RebuildableSection(AbaDeConfiguracoes::sobre, std::nullopt),
      update_(std::move(update)),
      actions_(std::move(actions)) {
  // The package information is fixed at build time: read at once.
  version_ = textoDaVersao(core::applicationInfo());
  // Runs after version_ is set, because the version line is made from it. The call belongs in this
  // constructor: while the base constructor runs, the virtual build() of this class can't be
  // reached yet.
  rebuild();
}

void AboutSection::build() {
  auto* cartao = cartaoDasAbas("cartao_sobre", 16);
  auto* logo = Gtk::make_managed<ui_kit::LogoCircular>(72);
  logo->set_valign(Gtk::ALIGN_CENTER);
  cartao->pack_start(*logo, Gtk::PACK_SHRINK);
  auto* textos = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(4));
  textos->set_valign(Gtk::ALIGN_CENTER);
  auto* produto = ui_kit::rotuloComEstilo("Narvo Player", pal::textoClaro, 20, 700);
  produto->set_xalign(0);
  textos->pack_start(*produto, Gtk::PACK_SHRINK);
  // An unknown version becomes an empty string here, and linhaDaVersao() then leaves the version
  // part out and still shows "Linux".
  auto* versao = ui_kit::rotuloComEstilo(linhaDaVersao(version_.value_or("")), pal::textoSuave, 14);
  versao->set_name("linha_da_versao");
  versao->set_xalign(0);
  textos->pack_start(*versao, Gtk::PACK_SHRINK);
  const std::time_t agora = std::time(nullptr);
  std::tm partes{};
  localtime_r(&agora, &partes);
  // tm_year counts from 1900, so a value of 125 gives "2025". The year is local time read at
  // build, so a tab left open over New Year keeps the old one until its next rebuild.
  const std::string ano = std::to_string(1900 + partes.tm_year);
  auto* direitos =
      ui_kit::rotuloComEstilo(l10n::localizedOr([&](const l10n::AppLocalizations& m) { return m.copyrightFooter(ano); },
                                                "© " + ano + " Narvo Player. Todos os direitos reservados."),
                              pal::textoApagado, 12);
  direitos->set_xalign(0);
  textos->pack_start(*direitos, Gtk::PACK_SHRINK);
  cartao->pack_start(*textos, Gtk::PACK_EXPAND_WIDGET);
  append(cartao);

  // The update state is handed on to this row; the constructor above registers no listener on
  // update_, so showing its changes is left to the row.
  append(Gtk::make_managed<UpdateStatusRow>(update_, actions_));

  auto* legal =
      Gtk::make_managed<SettingsGroup>(l10n::localizedOr(&M::termsAndPrivacyTitle, "Termos de Uso e Privacidade"));
  // One entry per legal row, shown in this order. A further document needs an entry here, and its
  // icon and accent then follow from its type in the loop below.
  struct Documento {
    ui_kit::DocumentoLegal doc;
    std::string nome, titulo, subtitulo;
  } documentos[] = {
      {ui_kit::DocumentoLegal::termos, "linha_termos", l10n::localizedOr(&M::termsOfUseTitle, "Termos de Uso"),
       l10n::localizedOr(&M::termsOfUseItemSubtitle, "Condições e responsabilidades de uso")},
      {ui_kit::DocumentoLegal::privacidade, "linha_privacidade",
       l10n::localizedOr(&M::privacyPolicyTitle, "Política de Privacidade"),
       l10n::localizedOr(&M::privacyPolicyItemSubtitle, "Como coletamos e protegemos seus dados")},
      {ui_kit::DocumentoLegal::direitosAutorais, "linha_direitos",
       l10n::localizedOr(&M::copyrightPolicyTitle, "Política de Direitos Autorais"),
       l10n::localizedOr(&M::reportsAndCopyrightProtection, "Denúncias e proteção de direitos autorais")},
  };
  for (auto& d : documentos) {
    const ui_kit::LegalDocumentType tipo = ui_kit::tipoDoDocumento(d.doc);
    SettingsRowOptions o;
    o.title = d.titulo;
    o.subtitle = d.subtitulo;
    o.icon = ui_kit::iconeDoDocumento(tipo);
    o.accent = ui_kit::corDoDocumento(tipo);
    o.showChevron = true;
    // doc is copied into the handler because the documentos array is gone once build() returns,
    // long before a tap. The section itself is passed as the dialog's context widget.
    o.onTap = [this, doc = d.doc] { core::detach(ui_kit::mostrarDocumentoLegal(this, doc), "AboutSection.openLegal"); };
    legal->addRow(linhaDasAbas(d.nome, std::move(o)));
  }
  append(legal);

  auto* suporte = Gtk::make_managed<SettingsGroup>(l10n::localizedOr(&M::aboutHelpTitle, "Ajuda"));
  SettingsRowOptions of;
  of.title = l10n::localizedOr(&M::aboutFeedbackTitle, "Feedback");
  of.subtitle = l10n::localizedOr(&M::feedbackHint, "Relate um problema ou envie uma sugestão pelo site.");
  of.icon = "report";
  of.showChevron = true;
  of.onTap = [] { core::detach(ui_kit::abrirLinkExterno(paginaDeSuporte()), "AboutSection.supportPage"); };
  suporte->addRow(linhaDasAbas("linha_suporte", std::move(of)));
  SettingsRowOptions oe;
  const std::string email = ui_kit::enderecoDeSuporte();
  oe.title = email;
  oe.icon = "mail_outline";
  oe.showChevron = true;
  // email is captured by value, as the local string ends with build(). The title and the mailto
  // link come from the same string, so they can't differ.
  oe.onTap = [email] { core::detach(ui_kit::abrirLinkExterno("mailto:" + email), "AboutSection.supportMail"); };
  suporte->addRow(linhaDasAbas("linha_email", std::move(oe)));
  append(suporte);
}

std::unique_ptr<Gtk::Widget> buildAboutSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<AboutSection>(e.findOrNull<core::AtualizacaoDoApp>(), e.findOrNull<shell::AcoesDesktop>());
}

}  // namespace narvo::settings
