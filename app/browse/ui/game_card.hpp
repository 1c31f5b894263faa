#pragma once
// A game's card: the league and round with the status badge, then each team's crest, name and
// score. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "app/browse/regras_da_agenda.hpp"
#include "app/core/errors/date_time.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::browse {

namespace test {
struct GameCardTestAccess;
}

class GameCard : public ui_kit::AreaInterativaDesktop {
  // The tests read the game, the emphasis and the score through it.
  friend struct test::GameCardTestAccess;

 public:
  GameCard(const Jogo& jogo, core::DateTime agora, std::function<void(const Jogo&)> aoTocar);

 private:
  std::string placar(bool mandante) const;
  Gtk::Box* linhaDoTime(bool mandante);
  Jogo jogo_;
  bool enfaseDaCasa_ = true, enfaseDeFora_ = true;
  Gtk::Box cartao_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label* placarDaCasa_ = nullptr;
  Gtk::Label* placarDeFora_ = nullptr;
};

}  // namespace narvo::browse
