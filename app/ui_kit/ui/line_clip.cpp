/*
 * Clips a label to a number of lines by requesting less height than the label needs. Text is
 * measured on a copy of the label's layout; setLimit records the present height and lets the
 * ticker move progress_, and each height request blends from that height to the target. Allocation
 * still gives the label its full height, and on_draw cuts off the excess.
 */
#include "app/ui_kit/ui/line_clip.hpp"

#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/sinopse_expansivel.hpp"

namespace narvo::ui_kit {

namespace {

// Works on a copy so that measuring leaves the label's own layout, and what it shows, untouched.
// The width is kept at 1 px or more because Pango takes a negative one as no wrapping.
Glib::RefPtr<Pango::Layout> layoutAtWidth(const Gtk::Label& label, int width) {
  auto layout = const_cast<Gtk::Label&>(label).get_layout()->copy();
  layout->set_width(std::max(1, width) * PANGO_SCALE);
  layout->set_height(-1);
  return layout;
}

}  // namespace

LineClip::LineClip(Gtk::Label& label) : label_(label) {
  set_has_window(false);
  add(label_);
}

LineClip::~LineClip() { stopAnimation(); }

int LineClip::linesAtWidth(int width) const { return layoutAtWidth(label_, width)->get_line_count(); }

// y1 ends as the bottom edge of the last line visited, so a text shorter than `lines` gives its
// whole height. It is rounded up to keep the last line whole: 55.5 px becomes 56.
int LineClip::linesHeight(int lines, int width) const {
  auto layout = layoutAtWidth(label_, width);
  auto it = layout->get_iter();
  int y0 = 0, y1 = 0, n = 0;
  do {
    it.get_line_yrange(y0, y1);
    if (++n >= lines) break;
  } while (it.next_line());
  return static_cast<int>(std::ceil(static_cast<double>(y1) / PANGO_SCALE));
}

int LineClip::targetHeight(int width) const {
  int minimum = 0, natural = 0;
  label_.get_preferred_height_for_width(width, minimum, natural);
  if (!limit_ || linesAtWidth(width) <= *limit_) return natural;
  return std::min(natural, linesHeight(*limit_, width));
}

Gtk::SizeRequestMode LineClip::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void LineClip::get_preferred_width_vfunc(int& minimum, int& natural) const {
  label_.get_preferred_width(minimum, natural);
}

void LineClip::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  const int target = targetHeight(width);
  const double t = curvaDaRolagem.transformar(progress_);
  // Halfway along the curve, a glide from 60 to 120 px asks for 90. The target is worked out anew
  // for each width, so a resize during the glide still ends at the right height.
  minimum = natural = static_cast<int>(std::lround(startHeight_ + (target - startHeight_) * t));
}

void LineClip::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int mw = 0, nw = 0;
  get_preferred_width_vfunc(mw, nw);
  get_preferred_height_for_width_vfunc(nw, minimum, natural);
}

void LineClip::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  int minimum = 0, natural = 0;
  label_.get_preferred_height_for_width(a.get_width(), minimum, natural);
  // The child keeps its full height, anchored at the top-left; what exceeds the box is clipped.
  Gtk::Allocation childBox(a.get_x(), a.get_y(), a.get_width(), std::max(natural, 1));
  label_.size_allocate(childBox);
  // Counts the lines of the whole text, whatever the limit, and runs inside the allocation.
  if (onMeasured_) onMeasured_(linesAtWidth(a.get_width()));
}

bool LineClip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
  cr->clip();
  return Gtk::Bin::on_draw(cr);
}

void LineClip::setLimit(std::optional<int> limit, bool animate) {
  if (limit == limit_) return;
  stopAnimation();
  // The height now on screen, so a change in the middle of a glide goes on from there without a
  // jump.
  startHeight_ = get_allocated_height();
  limit_ = limit;
  if (!animate || !get_mapped()) {
    progress_ = 1.0;
    queue_resize();
    return;
  }
  progress_ = 0.0;
  ticker_.start([this](gint64 elapsed) {
    progress_ = std::clamp(double(elapsed) / kDuracaoDaSinopseUs, 0.0, 1.0);
    queue_resize();
    return progress_ < 1.0;
  });
  queue_resize();
}

void LineClip::stopAnimation() {
  if (!ticker_.running()) return;
  ticker_.stop();
  // A glide cut short must not leave the height request stuck between two values.
  progress_ = 1.0;
}

}  // namespace narvo::ui_kit
