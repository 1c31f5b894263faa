/*
 * Builds the card that offers the next episode: a heading, the title, and a row with a play and a
 * close button. The constructor lays everything out once and hands the two callbacks to the
 * buttons; setEpisode later replaces only the title text. Each draw paints the dark box first and
 * lets Gtk::Box draw the children over it.
 */
#include "app/playback/ui/next_episode_card.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/playback/ui/player_panels.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::playback {

using M = l10n::GeneratedMessages;

namespace {

using detail::caixaEscura;
using detail::margens;

}  // namespace

NextEpisodeCard::NextEpisodeCard(const l10n::AppLocalizations* t, std::function<void()> onPlay,
                                 std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("player_cartao_do_proximo");
  // At least 320 scaled pixels wide; -1 leaves the height to the content.
  set_size_request(core::scaledPx(320), -1);
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  margens(*coluna, 16, 16);
  cabecalho_.set_text(l10n::localizedOr(t, &M::nextEpisode, "Próximo episódio"));
  cabecalho_.set_xalign(0);
  ui_kit::estiloDoTexto(cabecalho_, ui_kit::paleta::textoSuave, 12, 600);
  coluna->pack_start(cabecalho_, Gtk::PACK_SHRINK);
  titulo_.set_name("player_proximo");
  titulo_.set_xalign(0);
  titulo_.set_line_wrap(true);
  // GtkLabel applies the line limit only when the label both wraps and ellipsizes, so these
  // settings belong together. A title longer than four lines ends in an ellipsis.
  titulo_.set_lines(4);
  // Limits the natural width, so a long title wraps instead of widening the card.
  titulo_.set_max_width_chars(30);
  titulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  titulo_.set_margin_top(core::scaledPx(6));
  ui_kit::estiloDoTexto(titulo_, ui_kit::branco(1), 14, 700);
  coluna->pack_start(titulo_, Gtk::PACK_SHRINK);
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(8)));
  linha->set_margin_top(core::scaledPx(14));
  ui_kit::ButtonOptions tocar;
  tocar.label = l10n::localizedOr(t, &M::watchNow, "Assistir Agora");
  tocar.icon = "play_arrow";
  tocar.variant = ui_kit::VarianteDoBotao::claro;
  tocar.expanded = true;
  tocar.onPressed = std::move(onPlay);
  tocar_ = std::make_unique<ui_kit::BotaoDesktop>(tocar);
  tocar_->set_name("player_tocar_proximo");
  // Expands into the width that the close button leaves free.
  linha->pack_start(*tocar_, true, true);
  ui_kit::IconButtonOptions fechar;
  fechar.icon = "close";
  fechar.tooltip = l10n::localizedOr(t, &M::closeAction, "Fechar");
  fechar.size = 36;
  fechar.iconSize = 20;
  fechar.onPressed = std::move(onClose);
  fechar_ = std::make_unique<ui_kit::BotaoDeIconeDesktop>(fechar);
  fechar_->set_name("player_dispensar_proximo");
  linha->pack_start(*fechar_, Gtk::PACK_SHRINK);
  coluna->pack_start(*linha, Gtk::PACK_SHRINK);
  pack_start(*coluna, Gtk::PACK_SHRINK);
  show_all();
}

// Defined here, where the button types are complete: unique_ptr needs the full type to delete
// them, and the header only declares them.
NextEpisodeCard::~NextEpisodeCard() = default;

void NextEpisodeCard::setEpisode(const std::string& title, const std::string& seasonEpisode) {
  // "S1 E2" with the title "Pilot" shows as "S1 E2  ·  Pilot"; when both texts are equal it
  // appears once.
  titulo_.set_text(seasonEpisode == title ? title : seasonEpisode + "  ·  " + title);
}

bool NextEpisodeCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Has to precede the base call, or the box would be painted over the labels and buttons.
  caixaEscura(cr, get_allocated_width(), get_allocated_height(), 0.82, 0.16, 14);
  return Gtk::Box::on_draw(cr);
}

}  // namespace narvo::playback
