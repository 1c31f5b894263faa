/*
 * Paints the current subtitle lines in a rounded box near the bottom of the picture. Both
 * notifiers merely request a redraw; on_draw reads text and style afresh, so no copy can go stale.
 * Each draw sizes the font, wraps the text, fits the box to the result and then paints box,
 * outline and text in that order.
 */
#include "app/playback/ui/subtitle_overlay.hpp"

#include <gtkmm/window.h>
#include <pangomm/layout.h>

#include <algorithm>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/playback/media_engine_settings.hpp"
#include "app/playback/picture_fit.hpp"
#include "app/ui_kit/text_scale.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::playback {

namespace {

// Unpacks alpha from the top byte, then red, green and blue: 0x80FF0000 becomes full red at about
// half opacity.
void setArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
}

}  // namespace

SubtitleOverlay::SubtitleOverlay(Lines& lines, Style& style) : lines_(lines), style_(style) {
  set_name("subtitle-overlay");
  set_hexpand(true);
  set_vexpand(true);
  set_can_focus(false);
  linesListener_ = lines_.addListener([this] { queue_draw(); });
  styleListener_ = style_.addListener([this] { queue_draw(); });
}

SubtitleOverlay::~SubtitleOverlay() {
  lines_.removeListener(linesListener_);
  style_.removeListener(styleListener_);
}

void SubtitleOverlay::on_realize() {
  Gtk::DrawingArea::on_realize();
  // Clicks and motion reach the controls and the picture below.
  if (auto window = get_window()) window->set_pass_through(true);
}

std::string SubtitleOverlay::shownText() const { return subtitleText(lines_.value()); }

bool SubtitleOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const std::string text = shownText();
  // Without text not even the box is drawn.
  if (text.empty()) return true;
  const SubtitleLook look = subtitleLookFor(style_.value());
  const int width = get_allocated_width(), height = get_allocated_height();
  double shorter = std::min(width, height);
  // The font follows the window's shorter side rather than this widget's. get_toplevel() can
  // return a widget that is no window, hence the second test.
  if (auto* top = get_toplevel(); top && top->get_is_toplevel())
    shorter = std::min(top->get_allocated_width(), top->get_allocated_height());

  const double size = subtitleFontSize(shorter, MediaEngineSettings::subtitleMaxFontSize);
  auto layout = create_pango_layout(text);
  Pango::FontDescription font("Roboto");
  font.set_weight(static_cast<Pango::Weight>(500));
  font.set_absolute_size(ui_kit::tamanhoDeTexto(size, 1.0) * PANGO_SCALE);
  layout->set_font_description(font);
  layout->set_alignment(Pango::ALIGN_CENTER);
  const double lineHeight = size * 1.25;
  // Half of the extra line height goes between lines: size 40 gives a line height of 50 and 5 px
  // of spacing.
  layout->set_spacing(static_cast<int>(std::max(0.0, lineHeight - size) * PANGO_SCALE * 0.5));
  const double marginX = 24, marginBottom = shorter * 0.06, padX = 8, padY = 4;
  // A width of 1000 leaves 936 for text. The floor of 1 matters because Pango takes -1 as no
  // wrapping.
  layout->set_width(static_cast<int>(std::max(1.0, width - 2 * marginX - 2 * padX) * PANGO_SCALE));
  layout->set_wrap(Pango::WRAP_WORD_CHAR);
  int inkW = 0, inkH = 0;
  layout->get_pixel_size(inkW, inkH);
  Pango::Rectangle logical = layout->get_pixel_logical_extents();
  const double textW = logical.get_width() > 0 ? logical.get_width() : inkW;
  const double boxW = textW + 2 * padX, boxH = inkH + 2 * padY;
  // Centred, with the lower edge 6 % of the shorter side above the bottom: 64.8 px for 1080.
  const double boxX = (width - boxW) / 2, boxY = height - marginBottom - boxH;

  ui_kit::caminhoArredondado(cr, boxX, boxY, boxW, boxH, 4);
  setArgb(cr, look.box);
  cr->fill();

  // Centred text starts somewhere inside the wrap width; subtracting that offset brings it back
  // into the box.
  const double layoutX = boxX + padX - logical.get_x();
  const double layoutY = boxY + padY;
  // A fully transparent outline skips all 18 extra text passes, nine around each shadow's offset.
  if ((look.outline >> 24) != 0) {
    // Two soft shadows, (1, 1) and (-1, -1).
    for (double d : {1.0, -1.0}) {
      setArgb(cr, look.outline);
      for (double bx : {-1.0, 0.0, 1.0})
        for (double by : {-1.0, 0.0, 1.0}) {
          cr->move_to(layoutX + d + bx, layoutY + d + by);
          layout->show_in_cairo_context(cr);
        }
    }
  }
  setArgb(cr, look.text);
  cr->move_to(layoutX, layoutY);
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace narvo::playback
