/*
 * Draws the PIN boxes and fades them between states. setDigits works out the wanted look of each
 * box into target_, copies what is on screen into from_, and lets the ticker blend the two into
 * shown_, which is all that on_draw reads. Before the first state, or while unmapped, the new look
 * is put into shown_ directly.
 */
#include "app/ui_kit/ui/pin_digit_row.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::ui_kit {

namespace {

constexpr double kBoxWidth = 52, kBoxHeight = 60, kBoxGap = 12;
constexpr double kBoxRadius = 11, kDotRadius = 5.5;
constexpr double kChangeDurationMs = 120;

}  // namespace

PinDigitRow::PinDigitRow() {
  // At zoom 1 this is 4 × 52 + 3 × 12 = 244 by 60 px. The literal 4, here and in on_draw, has to
  // match kDigitosDoPin, which drives the loops.
  set_size_request(core::scaledPx(4 * kBoxWidth + 3 * kBoxGap), core::scaledPx(kBoxHeight));
  set_halign(Gtk::ALIGN_CENTER);
  setDigits(0, false);
}

PinDigitRow::~PinDigitRow() = default;

// Turns a look into plain numbers so that each part can be blended: colour channels go from 0-255
// to 0-1, and the dot becomes 1 or 0.
PinDigitRow::Shown PinDigitRow::fromAppearance(const PinBoxAppearance& a) {
  return {a.border.r / 255.0, a.border.g / 255.0, a.border.b / 255.0, a.border.alfa, a.width, a.dot ? 1.0 : 0.0};
}

void PinDigitRow::setDigits(int typed, bool error) {
  std::array<PinBoxAppearance, kDigitosDoPin> next;
  for (int i = 0; i < kDigitosDoPin; ++i) next[i] = aparenciaDaCaixaDoPin(i, typed, error);
  // Starts from started_, so the constructor's call fills shown_ even if the look equals the
  // default target_. Later, an unchanged look leaves a running fade alone.
  bool same = started_;
  for (int i = 0; same && i < kDigitosDoPin; ++i)
    same = next[i].border == target_[i].border && next[i].width == target_[i].width && next[i].dot == target_[i].dot;
  if (same) return;
  target_ = next;
  if (!started_ || !get_mapped()) {
    started_ = true;
    for (int i = 0; i < kDigitosDoPin; ++i) shown_[i] = fromAppearance(target_[i]);
    queue_draw();
    return;
  }
  // From what is on screen now, so a change in the middle of a fade does not jump.
  from_ = shown_;
  ticker_.start([this](gint64 elapsed) {
    // elapsed is in microseconds: after 30 ms, 30000 / 120000 gives t = 0.25. The cap at 1 makes a
    // late last frame land on the target instead of past it.
    double t = std::min(1.0, elapsed / (kChangeDurationMs * 1000.0));
    for (int i = 0; i < kDigitosDoPin; ++i) {
        auto end = fromAppearance(target_[i]);
      auto& m = shown_[i];
      const auto& d = from_[i];
      m = {d.r + (end.r - d.r) * t, d.g + (end.g - d.g) * t, d.b + (end.b - d.b) * t,
           d.a + (end.a - d.a) * t, d.width + (end.width - d.width) * t, d.dot + (end.dot - d.dot) * t};
    }
    queue_draw();
    return t < 1;
  });
}

bool PinDigitRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double z = core::scaled(1);
  double width = kBoxWidth * z, height = kBoxHeight * z, radius = kBoxRadius * z;
  double total = 4 * width + 3 * kBoxGap * z;
  double x0 = (get_allocated_width() - total) / 2;
  double y0 = (get_allocated_height() - height) / 2;
  for (int i = 0; i < kDigitosDoPin; ++i) {
    const auto& m = shown_[i];
    double x = x0 + i * (width + kBoxGap * z);
    double lw = m.width * z;
    // The border lies inside the box.
    double bx = x + lw / 2, by = y0 + lw / 2, bw = width - lw, bh = height - lw, r = radius - lw / 2;
    // Fill and stroke share this path, inset by half the border: a 2 px border moves it in by 1 px
    // and takes 1 px off the radius.
    caminhoArredondado(cr, bx, by, bw, bh, r);
    cr->set_source_rgba(1, 1, 1, 0.06);
    cr->fill_preserve();
    cr->set_source_rgba(m.r, m.g, m.b, m.a);
    cr->set_line_width(lw);
    cr->stroke();
    if (m.dot > 0) {
      cr->set_source_rgba(1, 1, 1, m.dot);
      // The dot grows as it fades in, from 60 % of its radius to all of it: at m.dot = 0.5 it is
      // 5.5 × 0.8 = 4.4 px.
      cr->arc(x + width / 2, y0 + height / 2, kDotRadius * z * (0.6 + 0.4 * m.dot), 0, 2 * M_PI);
      cr->fill();
    }
  }
  return true;
}

}  // namespace narvo::ui_kit
