#include "app/settings/ui/source_card.hpp"

#include <chrono>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/date_format_locale.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/settings/ui/profile_avatar.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

namespace {

l10n::AppLocalizationsPtr textosDoCartao() {
  auto t = l10n::currentLocalizations();
  return t ? t : l10n::lookupAppLocalizations(l10n::AppLocale("en"));
}

}  // namespace

SourceCard::SourceCard(catalogue::XtreamAccount conta, OpcoesDoCartaoDeFonte o) : conta_(std::move(conta)) {
  auto t = textosDoCartao();
  const auto agora = std::chrono::system_clock::now();
  vencida_ = fonteVencida(conta_, agora);
  const std::string local = l10n::dateFormatLocale(t->localeName());
  detalhes_ = detalhesDaFonte(conta_, agora, t->expiredStatus(), [&](core::DateTime validade) {
    return t->sourceValidUntil(l10n::formatDate(validade, "yMd", local));
  });
  const std::string nome = accountDisplayName(conta_);
  ui_kit::InteractiveAreaOptions a;
  a.onTap = o.onEdit;
  a.semanticLabel = nome;
  definirOpcoes(std::move(a));
  set_name("cartao_da_fonte");

  auto* linha = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(14));
  linha->set_name("linha_do_cartao");
  auto* avatar = Gtk::make_managed<settings::ProfileAvatar>(conta_.avatarIndex(), paletaDoAvatar(conta_.profileColor()), 48);
  avatar->set_opacity(vencida_ ? 0.5 : 1.0);
  avatar->set_valign(Gtk::ALIGN_CENTER);
  linha->pack_start(*avatar, Gtk::PACK_SHRINK);

  auto* textos = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(4));
  textos->set_valign(Gtk::ALIGN_CENTER);
  auto* cabeca = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(8));
  auto* rotulo = ui_kit::rotuloComEstilo(nome, pal::textoClaro, 15, 700);
  rotulo->set_name("nome_da_fonte");
  rotulo->set_line_wrap(false);
  rotulo->set_width_chars(-1);
  rotulo->set_max_width_chars(-1);
  rotulo->set_ellipsize(Pango::ELLIPSIZE_END);
  cabeca->pack_start(*rotulo, Gtk::PACK_SHRINK);
  if (o.isActive) {
    auto* chip = ui_kit::rotuloComEstilo(t->sourceInUse(), pal::verdeDeSucesso, 11, 700);
    chip->set_name("chip_ativa");
    chip->set_line_wrap(false);
    chip->set_width_chars(-1);
    chip->set_max_width_chars(-1);
    chip->set_valign(Gtk::ALIGN_CENTER);
    ui_kit::Cor fundo = pal::verdeDeSucesso;
    fundo.alfa = 0.16;
    ui_kit::estiloProprio(*chip, "background-color: " + fundo.css() + "; border-radius: " + ui_kit::cssLength(6) + "; padding: " +
                                     ui_kit::cssLength(2) + " " + ui_kit::cssLength(8) + ";");
    cabeca->pack_start(*chip, Gtk::PACK_SHRINK);
  }
  textos->pack_start(*cabeca, Gtk::PACK_SHRINK);
  auto* detalhes = ui_kit::rotuloComEstilo(detalhes_, vencida_ ? pal::vermelhoDePerigo : pal::textoApagado, 13);
  detalhes->set_name("detalhes_da_fonte");
  detalhes->set_line_wrap(false);
  detalhes->set_width_chars(-1);
  detalhes->set_max_width_chars(-1);
  detalhes->set_ellipsize(Pango::ELLIPSIZE_END);
  textos->pack_start(*detalhes, Gtk::PACK_SHRINK);
  linha->pack_start(*textos, Gtk::PACK_EXPAND_WIDGET);

  if (!o.isActive) {
    ui_kit::ButtonOptions b;
    b.label = t->switchProfile();
    b.icon = "swap_horiz";
    b.variant = ui_kit::VarianteDoBotao::secundario;
    b.compact = true;
    b.onPressed = o.onSwitch;
    auto* trocar = Gtk::make_managed<ui_kit::BotaoDesktop>(std::move(b));
    trocar->set_name("botao_trocar");
    trocar->set_valign(Gtk::ALIGN_CENTER);
    linha->pack_start(*trocar, Gtk::PACK_SHRINK);
    trocar_ = trocar;
  }
  ui_kit::ButtonOptions e;
  e.label = t->sourceEdit();
  e.icon = "edit";
  e.variant = ui_kit::VarianteDoBotao::fantasma;
  e.compact = true;
  e.onPressed = o.onEdit;
  auto* editar = Gtk::make_managed<ui_kit::BotaoDesktop>(std::move(e));
  editar->set_name("botao_editar");
  editar->set_valign(Gtk::ALIGN_CENTER);
  linha->pack_start(*editar, Gtk::PACK_SHRINK);
  editar_ = editar;
  add(*linha);
  definirAnel(ui_kit::AnelDeFocoDesktop{10, -2, 2});
  definirConstrutor([linha](const ui_kit::EstadoDaInteracao& e) {
    const auto fundo = e.hovered || e.focused ? ui_kit::branco(0.05) : ui_kit::transparente();
    ui_kit::estiloProprio(*linha, "background-color: " + fundo.css() + "; border-radius: " + ui_kit::cssLength(12) + "; padding: " +
                                      ui_kit::cssLength(12) + " " + ui_kit::cssLength(16) + ";");
  });
  show_all();
}

}  // namespace narvo::settings
