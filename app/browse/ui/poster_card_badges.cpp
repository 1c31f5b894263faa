#include "app/browse/ui/poster_card_badges.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"

namespace narvo::browse {

namespace {

constexpr ui_kit::Cor kAzulDoDownload = ui_kit::hex(0x60A5FA);

}  // namespace

PosterCardBadges::PosterCardBadges() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(4)) {
  assistido_ = Gtk::manage(new ui_kit::SeloDeEstado("check", ui_kit::paleta::verdeDeSucesso));
  baixado_ = Gtk::manage(new ui_kit::SeloDeEstado("download_done", kAzulDoDownload));
  pack_start(*assistido_, Gtk::PACK_SHRINK);
  pack_start(*baixado_, Gtk::PACK_SHRINK);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  set_hexpand(false);  // the programme bar inside expands; the card keeps its width
  set_margin_start(core::scaledPx(8));
  set_margin_top(core::scaledPx(8));
  assistido_->set_no_show_all(true);
  baixado_->set_no_show_all(true);
  definir(false, false);
}

void PosterCardBadges::definir(bool assistido, bool baixado) {
  assistido_->set_visible(assistido);
  baixado_->set_visible(baixado);
  set_visible(assistido || baixado);
}

}  // namespace narvo::browse
