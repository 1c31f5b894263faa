#pragma once
// Whether a poster card's hover actions show, and their fade, as the window tests read them:
// test support, outside the product class.
#include <gtkmm/label.h>

#include "app/browse/ui/poster_card_hover_actions.hpp"

namespace narvo::browse::test {

struct PosterCardHoverActionsTestAccess {
  static bool visible(const PosterCardHoverActions& a) { return a.visivel_; }
  static double opacity(const PosterCardHoverActions& a) { return a.opacidade_; }
  static const Gtk::Label& title(const PosterCardHoverActions& a) { return a.titulo_; }
};

}  // namespace narvo::browse::test
