/*
 * Shows up to two state marks at the top-left of a card. Each call to set decides visibility for
 * both marks and for the box itself, so the box is hidden when neither applies. construir makes
 * both marks together, and later calls only toggle them.
 */
#include "app/browse/ui/poster_card_badges.hpp"

#include "app/browse/ui/poster_card.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"

namespace narvo::browse {

namespace {

constexpr ui_kit::Cor kAzulDoDownload = ui_kit::hex(0x60A5FA);

}  // namespace

PosterCardBadges::PosterCardBadges() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(4)) {
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  set_hexpand(false);  // the programme bar inside expands; the card keeps its width
  set_margin_start(core::scaledPx(8));
  set_margin_top(core::scaledPx(8));
  set(false, false);
}

void PosterCardBadges::construir() {
  if (assistido_) return;
  assistido_ = Gtk::manage(new ui_kit::SeloDeEstado("check", ui_kit::paleta::verdeDeSucesso));
  baixado_ = Gtk::manage(new ui_kit::SeloDeEstado("download_done", kAzulDoDownload));
  for (ui_kit::SeloDeEstado* selo : {assistido_, baixado_}) {
    selo->set_no_show_all(true);
    desenharNaJanelaDoPai(*selo);  // before it joins a card that may be realised already
    pack_start(*selo, Gtk::PACK_SHRINK);
  }
}

void PosterCardBadges::set(bool assistido, bool baixado) {
  if (assistido || baixado) construir();
  // The marks are made as a pair, so testing one pointer covers both. Before the first true flag
  // there is nothing to hide.
  if (assistido_) {
    assistido_->set_visible(assistido);
    baixado_->set_visible(baixado);
  }
  set_visible(assistido || baixado);
}

}  // namespace narvo::browse
