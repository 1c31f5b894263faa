#pragma once
// The badges over a poster card's picture. Main thread.
#include <gtkmm/box.h>

#include "app/ui_kit/ui/selo_de_estado.hpp"

namespace narvo::browse {

// The green watched check, then the blue download mark, 4 px apart; nothing when neither. The
// marks are made the first time one shows: most cards of a grid never show any.
namespace test {
struct PosterCardBadgesTestAccess;
}

class PosterCardBadges : public Gtk::Box {
  // The tests read which badges show through it.
  friend struct test::PosterCardBadgesTestAccess;

 public:
  PosterCardBadges();
  void set(bool assistido, bool baixado);

 private:
  void construir();
  ui_kit::SeloDeEstado* assistido_ = nullptr;
  ui_kit::SeloDeEstado* baixado_ = nullptr;
};

}  // namespace narvo::browse
