/*
 * Lays out the back button and a column with title and subtitle in one row, and paints a gradient
 * behind them. The constructor builds and shows the whole row; later calls change the texts or add
 * widgets at its end.
 */
#include "app/playback/ui/player_top_bar.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/playback/ui/player_overlays.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::playback {

PlayerTopBar::PlayerTopBar(std::string backTooltip, std::function<void()> onBack)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      back_(PlayerIconButtonOptions{"arrow_back", std::move(backTooltip) + "   Esc", std::move(onBack), 26}) {
  set_name("player_barra_superior");
  back_.set_name("player_voltar");
  set_spacing(core::scaledPx(8));
  set_valign(Gtk::ALIGN_START);
  // Inner room instead of margins: the gradient covers the whole allocation and is clear at its
  // bottom edge.
  set_border_width(0);
  back_.set_margin_start(core::scaledPx(16));
  back_.set_margin_top(core::scaledPx(12));
  back_.set_margin_bottom(core::scaledPx(36));
  back_.set_valign(Gtk::ALIGN_START);
  pack_start(back_, Gtk::PACK_SHRINK);
  for (auto* l : {&title_, &subtitle_}) {
    l->set_xalign(0);
    // Long texts wrap to at most two lines and then end in an ellipsis.
    l->set_line_wrap(true);
    l->set_lines(2);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    texts_.pack_start(*l, Gtk::PACK_SHRINK);
  }
  title_.set_name("player_titulo");
  subtitle_.set_name("player_subtitulo");
  ui_kit::estiloDoTexto(title_, ui_kit::branco(1), 17, 700);
  ui_kit::estiloDoTexto(subtitle_, ui_kit::branco(0.72), 12.5);
  // Keeps show_all() from revealing the subtitle while it has no text; setTitle() decides its
  // visibility.
  subtitle_.set_no_show_all(true);
  texts_.set_valign(Gtk::ALIGN_START);
  texts_.set_margin_top(core::scaledPx(14));
  texts_.set_margin_end(core::scaledPx(16));
  texts_.set_hexpand(true);
  pack_start(texts_, true, true);
  show_all();
}

void PlayerTopBar::setTitle(const std::string& title, const std::optional<std::string>& subtitle) {
  title_.set_text(title);
  subtitle_.set_text(subtitle.value_or(""));
  // A missing subtitle and an empty one are treated alike: the label is hidden and takes no room.
  subtitle_.set_visible(subtitle && !subtitle->empty());
}

void PlayerTopBar::append(Gtk::Widget& extra) {
  pack_start(extra, Gtk::PACK_SHRINK);
  // The constructor's show_all() has already run, so a widget added later must be shown here.
  extra.show();
}

bool PlayerTopBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Dark at the top edge, clear at the bottom of the bar.
  pintarGradienteDaBarra(cr, get_allocated_width(), get_allocated_height(), false, 0.75, 0.38);
  // The base class draws the children, so it has to come after the gradient or they would be
  // covered.
  return Gtk::Box::on_draw(cr);
}

}  // namespace narvo::playback
