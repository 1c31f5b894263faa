/*
 * Shows the media info as label and value rows on a dark rounded box. A change of the controller's
 * media info or of the visibility flag runs the same refresh, which either hides the panel or
 * rebuilds its rows from scratch. Drawing paints the box first and lets GTK draw the rows over it.
 * The listeners capture the panel itself, so the destructor removes them while both notifiers must
 * still be alive.
 */
#include "app/playback/ui/player_info_panel.hpp"

#include <glibmm/markup.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/playback/ui/player_panels.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::playback {

using M = l10n::GeneratedMessages;

namespace {

using detail::caixaEscura;
using detail::margens;

}  // namespace

PlayerInfoPanel::PlayerInfoPanel(std::shared_ptr<PlayerController> controller, core::ValueNotifier<bool>& visible,
                                 const l10n::AppLocalizations* t)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), controller_(std::move(controller)), visible_(visible) {
  set_name("player_painel_de_informacoes");
  rotulos_ = InfoPanelLabels{
      l10n::localizedOr(t, &M::videoLabel, "Vídeo"), l10n::localizedOr(t, &M::playerStatsBitrate, "Taxa de bits"),
      l10n::localizedOr(t, &M::audioTrackLabel, "Áudio"), l10n::localizedOr(t, &M::mediaFormatLabel, "Formato")};
  coluna_.set_spacing(core::scaledPx(4));
  margens(coluna_, 12, 14);
  pack_start(coluna_, Gtk::PACK_SHRINK);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  // Keeps a parent's show_all() from revealing the panel; atualizar() alone decides when it is
  // shown.
  set_no_show_all(true);
  ouvintes_.emplace_back(&controller_->mediaInfo, controller_->mediaInfo.addListener([this] { atualizar(); }));
  ouvintes_.emplace_back(&visible_, visible_.addListener([this] { atualizar(); }));
  atualizar();
}

PlayerInfoPanel::~PlayerInfoPanel() {
  for (auto& [n, id] : ouvintes_) n->removeListener(id);
}

void PlayerInfoPanel::atualizar() {
  // Hiding leaves the old rows in place, so the list is rebuilt only when the panel is next
  // refreshed while visible.
  if (!visible_.value()) {
    hide();
    return;
  }
  linhas_ = infoPanelLines(controller_->mediaInfo.value(), rotulos_);
  for (auto* filho : coluna_.get_children()) {
    coluna_.remove(*filho);
    delete filho;
  }
  for (const auto& [rotulo, valor] : linhas_) {
    auto* l = Gtk::manage(new Gtk::Label());
    l->set_xalign(0);
    // Both texts are escaped because a "<" or "&" in them would otherwise be read as markup.
    l->set_markup("<span foreground=\"#FFFFFF8C\">" + Glib::Markup::escape_text(rotulo) + "  </span>" +
                  Glib::Markup::escape_text(valor));
    ui_kit::estiloDoTexto(*l, ui_kit::branco(1), 12.5);
    coluna_.pack_start(*l, Gtk::PACK_SHRINK);
  }
  // With no rows the box still asks for 160 x 24 logical pixels; with rows, 0 lets the labels set
  // the size.
  coluna_.set_size_request(core::scaledPx(linhas_.empty() ? 160 : 0), core::scaledPx(linhas_.empty() ? 24 : 0));
  coluna_.show_all();
  show();
}

bool PlayerInfoPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  caixaEscura(cr, get_allocated_width(), get_allocated_height(), 0.72, 0.14, 10);
  return Gtk::Box::on_draw(cr);
}

}  // namespace narvo::playback
