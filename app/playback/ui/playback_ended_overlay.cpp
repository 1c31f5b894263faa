/*
 * Builds the panel for the end of playback: a success icon, a title, and a row with a replay and a
 * close button. The constructor fixes all the content and moves each callback into its button, so
 * a press goes directly to the code that created the panel. Each draw paints the dark box and then
 * the children.
 */
#include "app/playback/ui/playback_ended_overlay.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/playback/ui/player_overlays.hpp"
#include "app/playback/ui/player_panels.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::playback {

using M = l10n::GeneratedMessages;

namespace {

using detail::caixaEscura;
using detail::margens;

}  // namespace

PlaybackEndedOverlay::PlaybackEndedOverlay(const l10n::AppLocalizations* t, std::function<void()> onReplay,
                                           std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("player_fim");
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  margens(*coluna, 24, 28);
  // Managed, like the boxes and the title: the container it is packed into deletes it, so no
  // member has to keep it.
  auto* icone = Gtk::manage(new Gtk::Label());
  styleIcon(*icone, "check_circle", 40);
  ui_kit::estiloProprio(*icone, "color: " + ui_kit::paleta::verdeDeSucesso.css() + ";");
  coluna->pack_start(*icone, Gtk::PACK_SHRINK);
  auto* titulo = Gtk::manage(new Gtk::Label(l10n::localizedOr(t, &M::playbackEndedTitle, "Reprodução concluída")));
  titulo->set_margin_top(core::scaledPx(12));
  ui_kit::estiloDoTexto(*titulo, ui_kit::paleta::textoClaro, 20, 600);
  coluna->pack_start(*titulo, Gtk::PACK_SHRINK);
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
  linha->set_margin_top(core::scaledPx(18));
  // Centred, so the row keeps its natural width instead of stretching across the panel.
  linha->set_halign(Gtk::ALIGN_CENTER);
  ui_kit::ButtonOptions r;
  r.label = l10n::localizedOr(t, &M::watchAgainAction, "Assistir de novo");
  r.icon = "replay";
  r.variant = ui_kit::VarianteDoBotao::secundario;
  r.onPressed = std::move(onReplay);
  // Kept in a member rather than managed, so the button's lifetime follows the overlay and not the
  // row.
  repetir_ = std::make_unique<ui_kit::BotaoDesktop>(r);
  repetir_->set_name("player_repetir");
  ui_kit::ButtonOptions f;
  f.label = l10n::localizedOr(t, &M::closeAction, "Fechar");
  // Close takes the primary style and replay the secondary one, which makes closing the emphasised
  // choice.
  f.variant = ui_kit::VarianteDoBotao::primario;
  f.onPressed = std::move(onClose);
  fechar_ = std::make_unique<ui_kit::BotaoDesktop>(f);
  fechar_->set_name("player_fechar_fim");
  linha->pack_start(*repetir_, Gtk::PACK_SHRINK);
  linha->pack_start(*fechar_, Gtk::PACK_SHRINK);
  coluna->pack_start(*linha, Gtk::PACK_SHRINK);
  pack_start(*coluna, Gtk::PACK_SHRINK);
  show_all();
}

// Defined here, where the included header makes BotaoDesktop a complete type for destroying the
// two buttons.
PlaybackEndedOverlay::~PlaybackEndedOverlay() = default;

bool PlaybackEndedOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Background first: painted after the base call, it would cover the icon, title and buttons.
  caixaEscura(cr, get_allocated_width(), get_allocated_height(), 0.85, 0.16, 16);
  return Gtk::Box::on_draw(cr);
}

}  // namespace narvo::playback
