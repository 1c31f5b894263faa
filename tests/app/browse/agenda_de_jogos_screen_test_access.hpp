#pragma once
// The games agenda's chips, sections and cards as the window tests reach them: test support,
// outside the product class.
#include <gtkmm/label.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/browse/ui/agenda_de_jogos_screen.hpp"

namespace narvo::browse::test {

struct AgendaDeJogosScreenTestAccess {
  using Screen = AgendaDeJogosScreen;
  static void selectGroup(Screen& s, GrupoDeJogos grupo) { s.selecionarGrupo(grupo); }
  static void tapCompetition(Screen& s, std::int64_t leagueId) { s.tocarCompeticao(leagueId); }
  static void retry(Screen& s) { s.tentarDeNovo(); }
  static const AgendaState& state(const Screen& s) { return s.carga_.state(); }
  // What the games area shows: "carregando", "vazio", "sem-filtro" or "jogos".
  static std::string shownArea(const Screen& s) { return s.area_.get_visible_child_name(); }
  static std::vector<GrupoDeJogos> chipGroups(const Screen& s) { return s.gruposDosChips_; }
  static std::vector<std::int64_t> chipCompetitions(const Screen& s) { return s.competicoesDosChips(); }
  static bool competitionChipsVisible(const Screen& s) { return s.rolagemDasCompeticoes_.get_visible(); }
  static std::vector<std::string> sectionTitles(const Screen& s) { return s.titulosDasSecoes_; }
  static std::vector<GameCard*> cards(const Screen& s) { return s.cartoes_; }
  static const Gtk::Label& emptyText(const Screen& s) { return s.textoDoVazio_; }
  static bool retryButtonVisible(const Screen& s) { return s.botaoDeTentarDeNovoVisivel(); }
};

}  // namespace narvo::browse::test
