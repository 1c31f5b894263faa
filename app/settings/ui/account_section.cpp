/*
 * Builds the account tab from the state of the auth provider: the user card, a confirmation row
 * while the e-mail is pending, and the sign-out row. The constructor registers with the provider
 * and then rebuilds, and build() reads the user afresh on each run instead of keeping a copy. A
 * missing provider is treated like a missing user, so the card and the sign-out row are still
 * made.
 */
#include "app/settings/ui/account_section.hpp"

#include "app/account/auth_provider.hpp"
#include "app/account/ui/dialogos_da_conta.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/settings/regras_das_secoes.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/settings/ui/partes_das_abas.hpp"
#include "app/settings/ui/settings_group.hpp"
#include "app/settings/ui/settings_row.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/logo_animado.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

using M = l10n::GeneratedMessages;

namespace pal = ui_kit::paleta;
using core::scaledPx;

AccountSection::AccountSection(std::shared_ptr<account::AuthProvider> auth, std::shared_ptr<shell::AcoesDesktop> acoes)
    : RebuildableSection(AbaDeConfiguracoes::conta, std::nullopt), auth_(std::move(auth)), acoes_(std::move(acoes)) {
  listenTo(auth_.get());
  // Needs auth_ and acoes_ in place, since build() reads both.
  rebuild();
}

void AccountSection::build() {
  // Points into the provider's own user map, so it is used only during this call and no tap
  // handler captures it. It is null without a provider or a user; the name then falls back to
  // "Narvo" and the e-mail is empty.
  const engine::EncodableMap* usuario = auth_ && auth_->user() ? &*auth_->user() : nullptr;

  auto* cartao = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(16));
  cartao->set_name("cartao_da_conta");
  ui_kit::estiloProprio(*cartao, "background-color: " + ui_kit::branco(0.04).css() + "; border: " + ui_kit::cssLength(1) +
                                     " solid " + ui_kit::branco(0.06).css() + "; border-radius: " + ui_kit::cssLength(14) +
                                     "; padding: " + ui_kit::cssLength(18) + ";");
  auto* logo = Gtk::make_managed<ui_kit::LogoCircular>(64);
  logo->set_valign(Gtk::ALIGN_CENTER);
  cartao->pack_start(*logo, Gtk::PACK_SHRINK);
  auto* textos = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(4));
  textos->set_valign(Gtk::ALIGN_CENTER);
  auto* nome = ui_kit::rotuloComEstilo(nomeDeExibicaoDoUsuario(usuario), pal::textoClaro, 20, 700);
  nome->set_name("nome_da_conta");
  // GTK applies a line limit only to a label that is also ellipsized, so these two settings belong
  // together. A long name is cut with an ellipsis and can't stretch the card downwards.
  nome->set_lines(2);
  nome->set_ellipsize(Pango::ELLIPSIZE_END);
  nome->set_xalign(0);
  textos->pack_start(*nome, Gtk::PACK_SHRINK);
  const std::string email = emailDoUsuario(usuario);
  // An empty label would still take up a line and the box's spacing, so without an e-mail none is
  // added and the name stays centred alone.
  if (!email.empty()) {
    auto* rotulo = ui_kit::rotuloComEstilo(email, pal::textoApagado, 14);
    rotulo->set_name("email_da_conta");
    rotulo->set_lines(2);
    rotulo->set_ellipsize(Pango::ELLIPSIZE_END);
    rotulo->set_xalign(0);
    textos->pack_start(*rotulo, Gtk::PACK_SHRINK);
  }
  cartao->pack_start(*textos, Gtk::PACK_EXPAND_WIDGET);
  append(cartao);

  // The pending state is read once per build, so the group appears or goes away only with a
  // rebuild.
  if (auth_ && auth_->isEmailConfirmationPending()) {
    auto* grupo = Gtk::make_managed<SettingsGroup>();
    SettingsRowOptions o;
    o.title = l10n::localizedOr(&M::confirmEmailTitle, "Confirme seu e-mail");
    o.subtitle = l10n::localizedOr(&M::confirmEmailToFinishSignUp, "Confirme seu e-mail para concluir o cadastro.");
    o.icon = "mark_email_unread";
    o.accent = ui_kit::hex(0xF5A524);
    o.showChevron = true;
    o.onTap = [this] { core::detach(account::dialogoDeVerificarEmail(this), "AccountSection.confirmEmail"); };
    grupo->addRow(linhaDasAbas("linha_confirmar_email", std::move(o)));
    append(grupo);
  }

  auto* sair = Gtk::make_managed<SettingsGroup>();
  SettingsRowOptions o;
  o.title = l10n::localizedOr(&M::signOutAction, "Sair da conta");
  o.subtitle = l10n::localizedOr(&M::signInAgainOnThisComputer, "Você vai precisar entrar de novo neste computador.");
  o.icon = "logout";
  o.destructive = true;
  // Holds its own shared_ptr to the actions instead of the section, so the handler doesn't depend
  // on this. When the scope had no actions object, the row is still shown but a tap does nothing.
  o.onTap = [acoes = acoes_] {
    if (acoes) core::detach(acoes->sairDaConta(), "AccountSection.signOut");
  };
  sair->addRow(linhaDasAbas("linha_sair", std::move(o)));
  append(sair);
}

std::unique_ptr<Gtk::Widget> buildAccountSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<AccountSection>(e.findOrNull<account::AuthProvider>(), e.findOrNull<shell::AcoesDesktop>());
}

}  // namespace narvo::settings
