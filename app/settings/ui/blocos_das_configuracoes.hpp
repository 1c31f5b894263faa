#pragma once
// What the pieces every settings section is made of share: the page, the group card, the row,
// the switch, the drop-down selector, the segmented control and the sidebar entry, each in a
// file of its own, measure and glide alike. None keeps state of its own: each shows what it is
// built with, and an owner that wants a change shown in place (with its animation, keeping the
// keyboard focus) hands the new value to the same widget.
//
// Child widgets handed in (rows, trailing controls, page children) must be managed
// (Gtk::make_managed); the block adopts them. Main thread only.
#include <string>

namespace narvo::settings {

// Below this row width (logical px) a row that asks for it puts its trailing control under the
// title.
inline constexpr double kLarguraEstreitaDaLinha = 470;
inline constexpr double kLarguraMaximaDaPagina = 820;
inline constexpr double kLarguraDoMenuDoSeletor = 240;
inline constexpr int kDuracaoDosBlocosUs = 200000;

// Whether a row stacks its trailing control at this logical width.
bool empilharNoEstreito(bool stackTrailingWhenNarrow, bool temTrailing, double larguraLogica);

// The place the glide of a 0..1 value has reached at `t` (0..1) from `de` to `ate`.
double deslizar(double de, double ate, double t);

}  // namespace narvo::settings
