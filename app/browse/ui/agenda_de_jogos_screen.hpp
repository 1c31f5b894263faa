#pragma once
// The page of the shell section jogos: the football games of the sports agenda by group and
// competition, in sections (live, one per day, the others) of game cards. Dates and times are
// those of the UTC-3 clock. Cached games show while the first fetch runs; a forced fetch runs
// every 120 s while the section is the current one, and from the reload button. A game card's
// click opens the search with the home team's name. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/browse/agenda_loader.hpp"
#include "app/browse/agenda_state.hpp"
#include "app/browse/regras_da_agenda.hpp"
#include "app/catalogue_data/jogo.hpp"
#include "app/core/errors/date_time.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::browse {

namespace test {
struct GameCardTestAccess;
}

// A game's card: the league and round with the status badge, then each team's crest, name and
// score. Main thread.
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

namespace narvo::shell {
class NavegacaoDesktop;
}
namespace narvo::ui_kit {
class BotaoDesktop;
class RolagemSuaveDesktop;
}

namespace narvo::browse {

struct FontesDaAgenda {
  std::shared_ptr<catalogue_data::AgendaDeJogos> agenda;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao;  // the current section and the search
  core::Clock* clock = nullptr;                        // the 120 s timer and the clock; defaultClock()
};
FontesDaAgenda fontesDaAgendaDe(Gtk::Widget& contexto);

namespace test {
struct AgendaDeJogosScreenTestAccess;
}

class AgendaDeJogosScreen : public Gtk::Box {
  // The tests reach the chips, the sections and the cards through it.
  friend struct test::AgendaDeJogosScreenTestAccess;

 public:
  explicit AgendaDeJogosScreen(FontesDaAgenda fontes);
  ~AgendaDeJogosScreen() override;

  core::Task<void> reloadGames(bool force = false) { return carga_.reloadGames(force); }

 protected:
  void on_map() override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  void selecionarGrupo(GrupoDeJogos grupo);
  void tocarCompeticao(std::int64_t leagueId);
  std::vector<std::int64_t> competicoesDosChips() const;
  bool botaoDeTentarDeNovoVisivel() const;
  void tentarDeNovo();
  void atualizar();
  void montarGrupos();
  void montarCompeticoes();
  void montarSecoes();
  void abrirBuscaDoJogo(const Jogo& jogo);
  core::DateTime agora() const;

  FontesDaAgenda fontes_;
  AgendaLoader carga_;
  std::vector<GrupoDeJogos> gruposDosChips_;
  std::vector<std::string> titulosDasSecoes_;
  std::vector<GameCard*> cartoes_;
  int colunas_ = 0;
  bool iniciada_ = false;

  Gtk::Box cabecalho_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label titulo_, relogio_;
  ui_kit::BotaoDesktop* recarregar_ = nullptr;
  Gtk::Box filtros_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box grupos_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::ScrolledWindow rolagemDasCompeticoes_;
  Gtk::Box competicoes_{Gtk::ORIENTATION_HORIZONTAL};
  std::unique_ptr<ui_kit::RolagemSuaveDesktop> rolagemSuaveDasCompeticoes_;
  Gtk::Stack area_;
  Gtk::Box vazio_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label textoDoVazio_, semFiltro_;
  ui_kit::BotaoDesktop* tentarDeNovo_ = nullptr;
  Gtk::ScrolledWindow rolagemDosJogos_;
  std::unique_ptr<ui_kit::RolagemSuaveDesktop> rolagemSuaveDosJogos_;
  Gtk::Box secoes_{Gtk::ORIENTATION_VERTICAL};
};

}  // namespace narvo::browse
