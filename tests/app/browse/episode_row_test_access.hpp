#pragma once
// An episode row's watched state, progress and info line as the window tests reach them, and
// its play: test support, outside the product class.
#include <gtkmm/label.h>

#include <optional>

#include "app/browse/ui/episode_row.hpp"

namespace narvo::browse::test {

struct EpisodeRowTestAccess {
  static bool watched(const EpisodeRow& r) { return r.assistido_; }
  static std::optional<double> fraction(const EpisodeRow& r) { return r.fracao_; }
  static const Gtk::Label& infoLine(const EpisodeRow& r) { return *r.info_; }
  static ui_kit::BotaoDeIconeDesktop& watchedButton(EpisodeRow& r) { return *r.alternar_; }
  static void play(EpisodeRow& r) { r.tocar(); }
};

}  // namespace narvo::browse::test
