#pragma once
// A game's status badge: live, finished, starting soon, the kick-off time or another status.
// Main thread.
#include <gtkmm/box.h>

#include "app/browse/regras_da_agenda.hpp"
#include "app/core/errors/date_time.hpp"

namespace narvo::browse {

class GameStatusBadge : public Gtk::Box {
 public:
  GameStatusBadge(const Jogo& jogo, core::DateTime agora);
  const SeloDoJogo& badge() const { return selo_; }

 private:
  SeloDoJogo selo_;
};

}  // namespace narvo::browse
