#pragma once
// A game card's game, team emphasis and score as the window tests reach them: test support,
// outside the product class.
#include <string>

#include "app/browse/ui/agenda_de_jogos_screen.hpp"


namespace narvo::browse::test {

struct GameCardTestAccess {
  static const Jogo& game(const GameCard& c) { return c.jogo_; }
  // Whether the home (mandante) or away team's name is emphasised.
  static bool emphasised(const GameCard& c, bool mandante) { return mandante ? c.enfaseDaCasa_ : c.enfaseDeFora_; }
  static std::string score(const GameCard& c, bool mandante) { return c.placar(mandante); }
};

}  // namespace narvo::browse::test
