#pragma once
// The one sizing rule of poster cards, shared by every page that shows posters, and the grid
// layouts built on it. Pure functions of the width (logical px) and of the process-wide
// compact-grid flag (core::compactGridFlag, which PreferenciasDesktop publishes at load and on
// every change), so any thread and any code without a widget may call them.
#include "app/browse/grid_layout.hpp"
#include "app/ui_kit/grid_geometry.hpp"

namespace narvo::browse {

inline constexpr double kCompactGridFactor = 0.86;
inline constexpr double kPosterRatio = 2.0 / 3.0;  // width over height

// The card width for a page width: 148 below 1050, 164 from 1050, 178 from 1350, 196 at 1700,
// then 196 + 0.065 per px over 1700 up to 300, rounded (halves away from zero); with the compact
// grid the result times 0.86, rounded again.
double posterCardWidth(double width, bool compactGrid);
double posterCardWidth(double width);

// The channel cards' scale for a page width: the uncompacted card width over 196, at least 1.
double posterGridScale(double width, bool compactGrid);
double posterGridScale(double width);

// Poster cards for a page width: cells of at most 14 + c, gaps 20 and 22, rows c / (2/3) + 60.
GridLayout posterGridDelegate(double width, bool compactGrid);
GridLayout posterGridDelegate(double width);

// Channel cards for a page width, with s its grid scale: cells of at most 280 s, gaps 14, rows
// 138, cards 260 s wide.
GridLayout channelGridDelegate(double width, bool compactGrid);
GridLayout channelGridDelegate(double width);

// The cells of the virtualised view for a grid of `layout` in a view `larguraDaVisao` wide with
// `margem` on the left and right (the grid's own width is the view's less both margins).
ui_kit::VirtualGridLayout layoutDaGrade(const GridLayout& layout, double larguraDaVisao, double margem);

}  // namespace narvo::browse
