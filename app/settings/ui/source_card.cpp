/*
 * Builds one account's card once, in the constructor, from the account and the options; nothing
 * here refreshes it later, so changed data or another language needs a new card. The expiry test
 * runs first because its result sets the avatar's opacity and the colour of the details line. The
 * options then shape the row: the active source gets a chip, the others a switch button. Hover and
 * focus are handled apart, by a callback that restyles the inner row.
 */
#include "app/settings/ui/source_card.hpp"

#include <chrono>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/l10n/date_format_locale.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/settings/ui/profile_avatar.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

using M = l10n::GeneratedMessages;

SourceCard::SourceCard(catalogue::XtreamAccount account, SourceCardOptions o) : account_(std::move(account)) {
  const auto t = l10n::currentLocalizations();
  // One instant serves both the expiry test and the details text, so the two cannot disagree about
  // an account that expires while the card is built.
  const auto now = std::chrono::system_clock::now();
  expired_ = fonteVencida(account_, now);
  const std::string locale = l10n::dateFormatLocale(t ? t->localeName() : "pt_BR");
  // The callback captures t and locale by reference, so it is valid only while this constructor
  // runs; details_ keeps the finished text.
  details_ = detalhesDaFonte(account_, now, l10n::localizedOr(t, &M::expiredStatus, "Expirado"),
                             [&](core::DateTime expiry) {
                               const std::string date = l10n::formatDate(expiry, "yMd", locale);
                               return l10n::localizedOr(
                                   t, [&](const l10n::AppLocalizations& m) { return m.sourceValidUntil(date); },
                                   "Válida até " + date);
                             });
  const std::string name = accountDisplayName(account_);
  ui_kit::InteractiveAreaOptions a;
  // Copied rather than moved, because the edit button below takes the same handler again.
  a.onTap = o.onEdit;
  a.semanticLabel = name;
  definirOpcoes(std::move(a));
  set_name("cartao_da_fonte");

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(14));
  row->set_name("linha_do_cartao");
  auto* avatar = Gtk::make_managed<settings::ProfileAvatar>(account_.avatarIndex(), paletaDoAvatar(account_.profileColor()), 48);
  avatar->set_opacity(expired_ ? 0.5 : 1.0);
  avatar->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*avatar, Gtk::PACK_SHRINK);

  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(4));
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(8));
  auto* label = ui_kit::rotuloComEstilo(name, pal::textoClaro, 15, 700);
  label->set_name("nome_da_fonte");
  // One line at its natural width: -1 lifts the character limits, and the ellipsis takes over when
  // the row is too narrow.
  label->set_line_wrap(false);
  label->set_width_chars(-1);
  label->set_max_width_chars(-1);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  header->pack_start(*label, Gtk::PACK_SHRINK);
  if (o.isActive) {
    auto* chip = ui_kit::rotuloComEstilo(l10n::localizedOr(t, &M::sourceInUse, "Em uso"), pal::verdeDeSucesso, 11, 700);
    chip->set_name("chip_ativa");
    chip->set_line_wrap(false);
    chip->set_width_chars(-1);
    chip->set_max_width_chars(-1);
    chip->set_valign(Gtk::ALIGN_CENTER);
    ui_kit::Cor background = pal::verdeDeSucesso;
    // Only this copy of the palette colour is made faint; the chip's text keeps the full colour.
    background.alfa = 0.16;
    ui_kit::estiloProprio(*chip, "background-color: " + background.css() + "; border-radius: " + ui_kit::cssLength(6) + "; padding: " +
                                     ui_kit::cssLength(2) + " " + ui_kit::cssLength(8) + ";");
    header->pack_start(*chip, Gtk::PACK_SHRINK);
  }
  texts->pack_start(*header, Gtk::PACK_SHRINK);
  auto* details = ui_kit::rotuloComEstilo(details_, expired_ ? pal::vermelhoDePerigo : pal::textoApagado, 13);
  details->set_name("detalhes_da_fonte");
  details->set_line_wrap(false);
  details->set_width_chars(-1);
  details->set_max_width_chars(-1);
  details->set_ellipsize(Pango::ELLIPSIZE_END);
  texts->pack_start(*details, Gtk::PACK_SHRINK);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

  // On the active card switchButton_ stays null, so code that reads it must test it first.
  if (!o.isActive) {
    ui_kit::ButtonOptions b;
    b.label = l10n::localizedOr(t, &M::switchProfile, "Trocar de perfil");
    b.icon = "swap_horiz";
    b.variant = ui_kit::VarianteDoBotao::secundario;
    b.compact = true;
    b.onPressed = o.onSwitch;
    auto* switchButton = Gtk::make_managed<ui_kit::BotaoDesktop>(std::move(b));
    switchButton->set_name("botao_trocar");
    switchButton->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*switchButton, Gtk::PACK_SHRINK);
    switchButton_ = switchButton;
  }
  ui_kit::ButtonOptions e;
  e.label = l10n::localizedOr(t, &M::sourceEdit, "Editar");
  e.icon = "edit";
  e.variant = ui_kit::VarianteDoBotao::fantasma;
  e.compact = true;
  e.onPressed = o.onEdit;
  auto* editButton = Gtk::make_managed<ui_kit::BotaoDesktop>(std::move(e));
  editButton->set_name("botao_editar");
  editButton->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*editButton, Gtk::PACK_SHRINK);
  add(*row);
  definirAnel(ui_kit::AnelDeFocoDesktop{10, -2, 2});
  // The row is a managed child of the card, so the plain pointer stays good as long as the card
  // keeps it. Radius and padding are written in both states, so that hovering changes the fill and
  // not the layout.
  definirConstrutor([row](const ui_kit::EstadoDaInteracao& e) {
    const auto background = e.hovered || e.focused ? ui_kit::branco(0.05) : ui_kit::transparente();
    ui_kit::estiloProprio(*row, "background-color: " + background.css() + "; border-radius: " + ui_kit::cssLength(12) + "; padding: " +
                                      ui_kit::cssLength(12) + " " + ui_kit::cssLength(16) + ";");
  });
  show_all();
}

}  // namespace narvo::settings
