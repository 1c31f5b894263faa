/*
 * Builds an error panel for the player: a column with an icon, the wrapped message and a centred
 * row with a back and a retry button. The constructor does the whole job once, and the message and
 * texts stay as given from then on. The two callbacks are moved into the options of their buttons,
 * while on_draw puts the dark box behind the children.
 */
#include "app/playback/ui/playback_error_overlay.hpp"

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

PlaybackErrorOverlay::PlaybackErrorOverlay(const std::string& message, const l10n::AppLocalizations* t,
                                           std::function<void()> onRetry, std::function<void()> onBack)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("player_erro");
  // 400 logical pixels is a minimum width; -1 leaves the height to the contents, so a longer
  // message makes the panel taller.
  set_size_request(core::scaledPx(400), -1);
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  margens(*coluna, 24, 24);
  auto* icone = Gtk::manage(new Gtk::Label());
  styleIcon(*icone, "error", 40);
  ui_kit::estiloProprio(*icone, "color: " + ui_kit::paleta::vermelhoDaMarca.css() + ";");
  coluna->pack_start(*icone, Gtk::PACK_SHRINK);
  auto* texto = Gtk::manage(new Gtk::Label(message));
  texto->set_name("player_texto_do_erro");
  texto->set_margin_top(core::scaledPx(12));
  texto->set_line_wrap(true);
  // Wrapping alone would still let a long message ask for a wide line; this caps its natural width
  // at about 40 characters.
  texto->set_max_width_chars(40);
  texto->set_justify(Gtk::JUSTIFY_CENTER);
  ui_kit::estiloDoTexto(*texto, ui_kit::paleta::textoClaro, 13.5);
  coluna->pack_start(*texto, Gtk::PACK_SHRINK);
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
  linha->set_margin_top(core::scaledPx(20));
  linha->set_halign(Gtk::ALIGN_CENTER);
  ui_kit::ButtonOptions v;
  v.label = l10n::localizedOr(t, &M::backAction, "Voltar");
  v.variant = ui_kit::VarianteDoBotao::fantasma;
  v.onPressed = std::move(onBack);
  // Held by a member rather than by Gtk::manage, so the row packs this button without owning it.
  voltar_ = std::make_unique<ui_kit::BotaoDesktop>(v);
  voltar_->set_name("player_fechar_erro");
  ui_kit::ButtonOptions r;
  r.label = l10n::localizedOr(t, &M::retryAction, "Tentar Novamente");
  r.icon = "refresh";
  r.variant = ui_kit::VarianteDoBotao::primario;
  r.onPressed = std::move(onRetry);
  tentar_ = std::make_unique<ui_kit::BotaoDesktop>(r);
  tentar_->set_name("player_tentar_de_novo");
  linha->pack_start(*voltar_, Gtk::PACK_SHRINK);
  linha->pack_start(*tentar_, Gtk::PACK_SHRINK);
  coluna->pack_start(*linha, Gtk::PACK_SHRINK);
  pack_start(*coluna, Gtk::PACK_SHRINK);
  show_all();
}

// Defaulted here, where BotaoDesktop is a complete type, as deleting through unique_ptr requires.
PlaybackErrorOverlay::~PlaybackErrorOverlay() = default;

bool PlaybackErrorOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  caixaEscura(cr, get_allocated_width(), get_allocated_height(), 0.88, 0.16, 16);
  // The base draws the children, so it must run after the backdrop or the box would cover them.
  return Gtk::Box::on_draw(cr);
}

}  // namespace narvo::playback
