#pragma once
// The badges over a poster card's picture. Main thread.
#include <gtkmm/box.h>

#include "app/ui_kit/ui/selo_de_estado.hpp"

namespace narvo::browse {

// The green watched check, then the blue download mark, 4 px apart; nothing when neither.
class PosterCardBadges : public Gtk::Box {
 public:
  PosterCardBadges();
  void definir(bool assistido, bool baixado);
  bool mostraAssistido() const { return assistido_->get_visible(); }
  bool mostraBaixado() const { return baixado_->get_visible(); }

 private:
  ui_kit::SeloDeEstado* assistido_;
  ui_kit::SeloDeEstado* baixado_;
};

}  // namespace narvo::browse
