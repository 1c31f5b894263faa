/*
 * Draws the football agenda from the state held by AgendaLoader and passes the user's choices back
 * to it. Whenever a fetch or a chip changes that state, atualizar rereads it, rebuilds the chips
 * and cards and picks one of four stack pages: spinner, empty or failed, nothing under the filter,
 * or games. The first fetch waits until the page is mapped. Because updates discard the old
 * widgets, a rebuild asked for by a chip's tap or a size allocation is put off to an idle call. A
 * card's click hands the home team's name to the search.
 */
#include "app/browse/ui/agenda_de_jogos_screen.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/browse/regras_da_agenda.hpp"
#include "app/browse/ui/estilo_do_catalogo.hpp"
#include "app/browse/ui/pecas_da_pagina.hpp"
#include "app/catalogue_data/jogo.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/errors/date_time.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/chip_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"

// The agenda page's and its cards' texts, crests and dots.
namespace narvo::browse::detail {

// Both return lists of textosDaAgenda fill these fields by position, so a field that is added or
// moved here has to change in both lists as well. The seventh entry, "x" in the fallback, lands in
// versus only because versus comes last.
struct TextosDaAgenda {
  std::string titulo, recarregar, tentarDeNovo, erro, semJogos, semJogosNoFiltro, versus;
};

const l10n::AppLocalizations* textosDaAgendaAtual() { return l10n::currentLocalizations().get(); }

// Returns copies, so the result stays valid whatever happens to the message set. With no current
// message set the Portuguese texts below are used.
TextosDaAgenda textosDaAgenda() {
  if (auto* t = textosDaAgendaAtual())
    return {t->gamesTitle(), t->refreshAction(), t->retryAction(), t->matchScheduleLoadFailed(),
            t->noMatchesTodayTomorrow(), t->noMatchesInCompetition(), t->matchVersus()};
  return {"Jogos", "Atualizar", "Tentar Novamente", "Não foi possível carregar a agenda de jogos.",
          "Nenhum jogo encontrado para hoje e amanhã.", "Nenhum jogo nesta competição.", "x"};
}

// A small logo or crest, contained, with a faint icon while there is none.
ui_kit::ImagemDoConteudo* escudo(const std::optional<std::string>& url, double lado, const std::string& icone) {
  ui_kit::ImageOptions o;
  // An empty address counts as no logo, just as a null one does, so both end in the icon marker.
  o.url = url && !url->empty() ? url : std::nullopt;
  o.largura = lado;
  o.ajuste = ui_kit::ImageFit::contain;
  o.marker.icone = icone;
  o.marker.compacta = true;
  // Gtk::manage leaves ownership to the container, so each result has to be packed somewhere by
  // the caller.
  auto* img = Gtk::manage(new ui_kit::ImagemDoConteudo(o));
  img->set_size_request(core::scaledPx(lado), core::scaledPx(lado));
  img->set_valign(Gtk::ALIGN_CENTER);
  return img;
}

// A square whose corner radius is half its side comes out as a disc: side 8 gives radius 4. The
// centre alignment keeps a taller row from stretching it into a bar. The box is managed, so the
// caller must pack it.
Gtk::Box* ponto(double lado, const ui_kit::Cor& cor) {
  auto* p = Gtk::manage(new Gtk::Box());
  p->set_size_request(core::scaledPx(lado), core::scaledPx(lado));
  p->set_valign(Gtk::ALIGN_CENTER);
  ui_kit::fundoArredondado(*p, cor, lado / 2);
  return p;
}

}  // namespace narvo::browse::detail

namespace narvo::browse {

// A competition's chip on the sports agenda page: its logo, name and game count. Main thread.
class CompetitionChip : public ui_kit::AreaInterativaDesktop {
 public:
  CompetitionChip(const CompetitionEntry& entrada, bool selecionado, std::function<void()> aoTocar);
  std::int64_t leagueId() const { return leagueId_; }
  bool selected() const { return selecionado_; }

 private:
  // Kept so that competicoesDosChips can tell which competitions are on show from the widgets
  // themselves.
  std::int64_t leagueId_;
  bool selecionado_;
  // A plain member and not a managed child: it lives and dies with the chip.
  Gtk::Box pilula_{Gtk::ORIENTATION_HORIZONTAL};
};

using detail::escudo;
using detail::ponto;
using detail::TextosDaAgenda;
using detail::textosDaAgenda;
using detail::textosDaAgendaAtual;

namespace {

// Widest a card may get, in logical pixels; on_size_allocate adds a column as soon as the cards
// would pass it.
constexpr double kLarguraMaximaDoCartao = 470;
// Enters the column count as a logical width and the grid's row and column spacing after scaling,
// so the two stay in step at any scale.
constexpr double kEspacoEntreCartoes = 12;

}  // namespace

// A provider that is not in scope leaves its field null. Without navegacao the page never counts
// as the current section and card clicks do nothing; clock is left null here, and the page asks
// the loader for its clock.
FontesDaAgenda fontesDaAgendaDe(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  FontesDaAgenda f;
  f.agenda = e.findOrNull<catalogue_data::AgendaDeJogos>();
  f.navegacao = e.findOrNull<shell::NavegacaoDesktop>();
  return f;
}

// ---- AgendaDeJogosScreen ------------------------------------------------------------------------

AgendaDeJogosScreen::AgendaDeJogosScreen(FontesDaAgenda fontes)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      fontes_(std::move(fontes)),
      carga_(AgendaLoader::Dependencies{
          .agenda = fontes_.agenda,
          .clock = fontes_.clock,
          .isCurrentSection = [this] { return fontes_.navegacao && fontes_.navegacao->secao() == shell::SecaoDesktop::jogos; },
          .changed = [this] { atualizar(); },
      }) {
  instalarEstiloDoCatalogo();
  set_name("agenda-de-jogos");
  const TextosDaAgenda t = textosDaAgenda();
  set_margin_start(core::scaledPx(32));
  set_margin_end(core::scaledPx(32));
  set_margin_top(core::scaledPx(24));

  titulo_.set_text(t.titulo);
  cabecalho_.pack_start(*cabecalhoDaPagina(titulo_, relogio_), Gtk::PACK_EXPAND_WIDGET);
  ui_kit::ButtonOptions b;
  b.label = t.recarregar;
  b.icon = "refresh";
  b.variant = ui_kit::VarianteDoBotao::secundario;
  // The forced fetch is detached, so the click returns at once; the page is redrawn when the
  // loader calls its changed callback.
  b.onPressed = [this] { core::detach(reloadGames(true), "AgendaDeJogosScreen.recarregar"); };
  recarregar_ = Gtk::manage(new ui_kit::BotaoDesktop(b));
  recarregar_->set_valign(Gtk::ALIGN_CENTER);
  cabecalho_.pack_start(*recarregar_, Gtk::PACK_SHRINK);
  pack_start(cabecalho_, Gtk::PACK_SHRINK);

  grupos_.set_spacing(core::scaledPx(8));
  grupos_.set_margin_top(core::scaledPx(20));
  filtros_.pack_start(grupos_, Gtk::PACK_SHRINK);
  competicoes_.set_spacing(core::scaledPx(8));
  // The external policy shows no scrollbar yet lets the chips be wider than the page and scroll
  // sideways. Vertically the row never scrolls, so its height must hold a whole chip.
  rolagemDasCompeticoes_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  rolagemDasCompeticoes_.set_size_request(-1, core::scaledPx(36));
  rolagemDasCompeticoes_.set_margin_top(core::scaledPx(14));
  rolagemDasCompeticoes_.add(competicoes_);
  rolagemSuaveDasCompeticoes_ =
      std::make_unique<ui_kit::RolagemSuaveDesktop>(rolagemDasCompeticoes_, Gtk::ORIENTATION_HORIZONTAL, 1.0);
  // Keeps the constructor's show_all from revealing the row, whose visibility belongs to
  // montarCompeticoes. GTK then skips its children too, which is why that method ends with a
  // show_all of its own on competicoes_.
  rolagemDasCompeticoes_.set_no_show_all(true);
  filtros_.pack_start(rolagemDasCompeticoes_, Gtk::PACK_SHRINK);
  // The same holds for the whole filter block: atualizar shows it once there are games, and shows
  // grupos_ explicitly because the constructor's show_all never reached it.
  filtros_.set_no_show_all(true);
  pack_start(filtros_, Gtk::PACK_SHRINK);

  area_.set_margin_top(core::scaledPx(18));
  area_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  auto* spinner = Gtk::manage(new Gtk::Spinner());
  spinner->get_style_context()->add_class("nv-spinner-da-agenda");
  spinner->set_size_request(core::scaledPx(32), core::scaledPx(32));
  spinner->set_halign(Gtk::ALIGN_CENTER);
  spinner->set_valign(Gtk::ALIGN_CENTER);
  spinner->start();
  area_.add(*spinner, "carregando");

  vazio_.set_halign(Gtk::ALIGN_CENTER);
  vazio_.set_valign(Gtk::ALIGN_CENTER);
  auto* icone = ui_kit::criarIcone("sports_soccer", 40);
  ui_kit::estiloDoTexto(*icone, ui_kit::paleta::textoApagado);
  vazio_.pack_start(*icone, Gtk::PACK_SHRINK);
  textoDoVazio_.set_margin_top(core::scaledPx(16));
  textoDoVazio_.set_justify(Gtk::JUSTIFY_CENTER);
  textoDoVazio_.set_line_wrap(true);
  ui_kit::estiloDoTexto(textoDoVazio_, ui_kit::paleta::textoSuave, 13.5);
  vazio_.pack_start(textoDoVazio_, Gtk::PACK_SHRINK);
  ui_kit::ButtonOptions r;
  r.label = t.tentarDeNovo;
  r.icon = "refresh";
  r.onPressed = [this] { tentarDeNovo(); };
  tentarDeNovo_ = Gtk::manage(new ui_kit::BotaoDesktop(r));
  tentarDeNovo_->set_halign(Gtk::ALIGN_CENTER);
  tentarDeNovo_->set_margin_top(core::scaledPx(16));
  // Only a failed load brings the retry button up, so show_all must leave it hidden.
  tentarDeNovo_->set_no_show_all(true);
  vazio_.pack_start(*tentarDeNovo_, Gtk::PACK_SHRINK);
  area_.add(vazio_, "vazio");

  semFiltro_.set_text(t.semJogosNoFiltro);
  ui_kit::estiloDoTexto(semFiltro_, ui_kit::paleta::textoSuave, 13.5);
  semFiltro_.set_halign(Gtk::ALIGN_CENTER);
  semFiltro_.set_valign(Gtk::ALIGN_CENTER);
  area_.add(semFiltro_, "sem-filtro");

  // Without horizontal scrolling the sections are held to the page's width, which is the width the
  // column count is worked out from.
  rolagemDosJogos_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  secoes_.set_margin_bottom(core::scaledPx(32));
  rolagemDosJogos_.add(secoes_);
  rolagemSuaveDosJogos_ = std::make_unique<ui_kit::RolagemSuaveDesktop>(rolagemDosJogos_, Gtk::ORIENTATION_VERTICAL, 1.0);
  area_.add(rolagemDosJogos_, "jogos");
  pack_start(area_, Gtk::PACK_EXPAND_WIDGET);

  // Has to come before atualizar: a Gtk::Stack switches only to a child that is itself visible, so
  // with the pages still hidden the first choice of page would be lost.
  show_all();
  atualizar();
}

// Defined here because the header only forward-declares RolagemSuaveDesktop, and a unique_ptr
// needs the complete type to delete it. Both scrollers are declared after the scrolled windows
// they were given, so they are destroyed before them.
AgendaDeJogosScreen::~AgendaDeJogosScreen() = default;

// Goes through the loader because fontes_.clock may be null. The clock line, the sections and the
// badges thereby share one source of time.
core::DateTime AgendaDeJogosScreen::agora() const { return carga_.clock().wallNow(); }

// GTK maps the page again each time it comes back into view; iniciada_ makes sure that the loader
// is started on the first occasion only.
void AgendaDeJogosScreen::on_map() {
  Gtk::Box::on_map();
  if (iniciada_) return;
  iniciada_ = true;
  carga_.start();
}

void AgendaDeJogosScreen::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Box::on_size_allocate(a);
  const double largura = core::logicalWidthFor(a.get_width());
  // Takes the fewest columns that keep a card within 470. A width of 952 gives 964 / 482 = 2
  // columns of exactly 470, while 953 rounds up to 3 of about 310. The extra gap in the numerator
  // is there because n columns have only n - 1 gaps.
  const int colunas =
      std::max(1, int(std::ceil((largura + kEspacoEntreCartoes) / (kLarguraMaximaDoCartao + kEspacoEntreCartoes))));
  // colunas_ starts at 0, so the first allocation always counts as a change. Later ones rebuild
  // the cards only when the number of columns differs, since plain widening is handled by the
  // grid.
  if (colunas != colunas_) {
    colunas_ = colunas;
    // Children must not be replaced while GTK is still allocating them, so the rebuild runs once
    // the pending events are done. track_obj drops the call if the page is destroyed first.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { montarSecoes(); }, *this), ui_kit::kAfterEventPriority);
  }
}

void AgendaDeJogosScreen::selecionarGrupo(GrupoDeJogos grupo) {
  carga_.state().selectGroup(grupo);
  atualizar();
}

void AgendaDeJogosScreen::tocarCompeticao(std::int64_t leagueId) {
  carga_.state().tapCompetition(leagueId);
  atualizar();
}

void AgendaDeJogosScreen::tentarDeNovo() { core::detach(reloadGames(true), "AgendaDeJogosScreen.tentarDeNovo"); }

bool AgendaDeJogosScreen::botaoDeTentarDeNovoVisivel() const { return tentarDeNovo_->get_visible(); }

// Read from the widgets and not from the state, so it gives the chips in display order, and an
// empty list when montarCompeticoes has left the row without chips.
std::vector<std::int64_t> AgendaDeJogosScreen::competicoesDosChips() const {
  std::vector<std::int64_t> out;
  for (const Gtk::Widget* w : competicoes_.get_children())
    if (auto* c = dynamic_cast<const CompetitionChip*>(w)) out.push_back(c->leagueId());
  return out;
}

// The one place where the page catches up with the state: the loader's callback, the chip handlers
// and the constructor all end here. It can be called at any time and as often as needed, since it
// derives everything from carga_ and keeps no earlier result.
void AgendaDeJogosScreen::atualizar() {
  const AgendaState& e = carga_.state();
  relogio_.set_text(agendaClockLine(textosDaAgendaAtual(), agora()));
  // Without games the old chips are merely hidden, not rebuilt; the next update that has games
  // replaces them before they can be seen.
  filtros_.set_visible(!e.games().empty());
  if (!e.games().empty()) {
    grupos_.show();
    montarGrupos();
    montarCompeticoes();
  }
  std::string pagina;
  // The order of the tests matters. Loading wins over everything, and an empty list is told apart
  // from a filter that leaves nothing, so that the retry button can only appear when there are no
  // games at all. A failure while games are held changes nothing on the page, because failed is
  // read only in the empty branch.
  if (e.loading) {
    pagina = "carregando";
  } else if (e.games().empty()) {
    const TextosDaAgenda t = textosDaAgenda();
    textoDoVazio_.set_text(e.failed ? t.erro : t.semJogos);
    tentarDeNovo_->set_visible(e.failed);
    pagina = "vazio";
  } else if (e.visibleGames().empty()) {
    pagina = "sem-filtro";
  } else {
    pagina = "jogos";
  }
  // Built before the page is switched, so the games page never comes up with the previous cards.
  montarSecoes();
  if (area_.get_visible_child_name() != pagina) area_.set_visible_child(pagina);
}

void AgendaDeJogosScreen::montarGrupos() {
  const AgendaState& e = carga_.state();
  ui_kit::discardChildren(grupos_);
  // Remembers the groups in the order in which their chips are packed.
  gruposDosChips_ = e.shownGroups();
  for (GrupoDeJogos g : gruposDosChips_) {
    ui_kit::ChipOptions o;
    o.label = legendaDoGrupo(textosDaAgendaAtual(), g);
    o.selected = g == e.selectedGroup();
    o.trailingText = std::to_string(e.groupCount(g));
    // After this frame: the tap rebuilds the chips, this one among them.
    o.onTap = [this, g] {
      Glib::signal_idle().connect_once(sigc::track_obj([this, g] { selecionarGrupo(g); }, *this),
                                       ui_kit::kAfterEventPriority);
    };
    auto* c = Gtk::manage(new ui_kit::ChipDesktop(o));
    c->set_valign(Gtk::ALIGN_CENTER);
    grupos_.pack_start(*c, Gtk::PACK_SHRINK);
  }
  grupos_.show_all();
}

// Replaces the whole row on every update; a chip's selected look is set when it is built and never
// altered afterwards.
void AgendaDeJogosScreen::montarCompeticoes() {
  const AgendaState& e = carga_.state();
  ui_kit::discardChildren(competicoes_);
  const auto lista = e.competitions();
  // A single competition offers no choice, so the row appears from two upwards. The old chips are
  // already gone when the method returns early.
  rolagemDasCompeticoes_.set_visible(lista.size() >= 2);
  if (lista.size() < 2) return;
  for (const CompetitionEntry& c : lista) {
    // Copied out because c refers to an element of lista, which is gone by the time the chip is
    // tapped.
    const std::int64_t id = c.leagueId;
    // Put off for the same reason as a group's tap: tocarCompeticao discards this chip, whose
    // handler would still be running. If the page goes away first, track_obj cancels the call.
    auto tap = [this, id] {
      Glib::signal_idle().connect_once(sigc::track_obj([this, id] { tocarCompeticao(id); }, *this),
                                       ui_kit::kAfterEventPriority);
    };
    auto* chip = Gtk::manage(new CompetitionChip(c, e.selectedCompetition() == id, tap));
    chip->set_valign(Gtk::ALIGN_CENTER);
    competicoes_.pack_start(*chip, Gtk::PACK_SHRINK);
  }
  competicoes_.show_all();
}

// Runs from atualizar and, after a change of column count, from the idle call of on_size_allocate.
// It discards every card and builds new ones, so no pointer to a card may be kept across it.
void AgendaDeJogosScreen::montarSecoes() {
  ui_kit::discardChildren(secoes_);
  // cartoes_ only borrows the cards, which belong to their grids, so it has to be emptied together
  // with the children.
  cartoes_.clear();
  titulosDasSecoes_.clear();
  const AgendaState& e = carga_.state();
  if (e.loading || e.visibleGames().empty()) return;
  // Taken once, so that the division into sections and all the badges agree even if the minute
  // turns during the loop.
  const core::DateTime instante = agora();
  // Before the first allocation colunas_ is still 0, which would divide by zero in the cell
  // positions below.
  const int colunas = std::max(1, colunas_);
  for (const SecaoDaAgenda& s : e.sections(textosDaAgendaAtual(), instante)) {
    titulosDasSecoes_.push_back(s.titulo);
    auto* cabeca = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    cabeca->set_margin_top(core::scaledPx(6));
    cabeca->set_margin_bottom(core::scaledPx(12));
    if (s.tipo == TipoDaSecao::aoVivo) {
      auto* p = ponto(8, ui_kit::paleta::vermelhoDaMarca);
      p->set_margin_end(core::scaledPx(8));
      cabeca->pack_start(*p, Gtk::PACK_SHRINK);
    }
    auto* titulo = Gtk::manage(new Gtk::Label(s.titulo));
    ui_kit::estiloDoTexto(*titulo, ui_kit::paleta::textoClaro, 17, 600);
    cabeca->pack_start(*titulo, Gtk::PACK_SHRINK);
    auto* n = Gtk::manage(new Gtk::Label(std::to_string(s.jogos.size())));
    ui_kit::estiloDoTexto(*n, ui_kit::paleta::textoApagado, 12);
    n->set_margin_start(core::scaledPx(10));
    n->set_valign(Gtk::ALIGN_CENTER);
    cabeca->pack_start(*n, Gtk::PACK_SHRINK);
    secoes_.pack_start(*cabeca, Gtk::PACK_SHRINK);

    auto* grade = Gtk::manage(new Gtk::Grid());
    grade->set_row_spacing(core::scaledPx(kEspacoEntreCartoes));
    grade->set_column_spacing(core::scaledPx(kEspacoEntreCartoes));
    grade->set_column_homogeneous(true);
    grade->set_margin_bottom(core::scaledPx(22));
    for (std::size_t i = 0; i < s.jogos.size(); ++i) {
      // The card keeps its own copy of the game, so it does not depend on the section list, which
      // ends with this loop.
      auto* cartao = Gtk::manage(new GameCard(s.jogos[i], instante, [this](const Jogo& j) { abrirBuscaDoJogo(j); }));
      // Fills row by row: with 3 columns, game 4 (the fifth) goes to column 1 of row 1.
      grade->attach(*cartao, int(i % colunas), int(i / colunas));
      cartoes_.push_back(cartao);
    }
    // A short last row keeps the cells' width: empty cells fill its columns.
    for (std::size_t i = s.jogos.size(); i < std::size_t(colunas); ++i) {
      // Reached only when the section has fewer games than columns, hence the fixed row 0: one
      // game in 3 columns gets fillers in columns 1 and 2. Otherwise row 0 is full and already
      // defines every column. Without the fillers a lone card would spread over the whole width.
      auto* vaga = Gtk::manage(new Gtk::Box());
      vaga->set_hexpand(true);
      grade->attach(*vaga, int(i), 0);
    }
    secoes_.pack_start(*grade, Gtk::PACK_SHRINK);
  }
  secoes_.show_all();
}

void AgendaDeJogosScreen::abrirBuscaDoJogo(const Jogo& jogo) {
  if (!fontes_.navegacao) return;
  // The text is set before the search opens, so it is already there when the search section comes
  // up.
  fontes_.navegacao->buscaPendente.setValue(jogo.homeTeamName);
  // abrirBusca may return nothing to run; a task that it does return is detached and outlives this
  // call.
  if (auto busca = fontes_.navegacao->abrirBusca()) core::detach(std::move(*busca), "AgendaDeJogosScreen.busca");
}

CompetitionChip::CompetitionChip(const CompetitionEntry& e, bool selecionado, std::function<void()> aoTocar)
    : leagueId_(e.leagueId), selecionado_(selecionado) {
  ui_kit::InteractiveAreaOptions o;
  o.tooltip = e.name;
  o.semanticLabel = e.name;
  o.onTap = std::move(aoTocar);
  definirOpcoes(std::move(o));
  definirAnel({18, 2, 2});
  pilula_.set_spacing(0);
  pilula_.get_style_context()->add_class("nv-chip-da-competicao");
  // Fixed for the chip's lifetime; a new selection shows up because montarCompeticoes builds new
  // chips.
  if (selecionado) pilula_.get_style_context()->add_class("selecionado");
  pilula_.pack_start(*escudo(e.logo, 18, "emoji_events"), Gtk::PACK_SHRINK);
  auto* nome = Gtk::manage(new Gtk::Label(e.name));
  nome->get_style_context()->add_class("nome");
  nome->set_margin_start(core::scaledPx(8));
  pilula_.pack_start(*nome, Gtk::PACK_SHRINK);
  auto* n = Gtk::manage(new Gtk::Label(std::to_string(e.games)));
  n->get_style_context()->add_class("contagem");
  n->set_margin_start(core::scaledPx(6));
  pilula_.pack_start(*n, Gtk::PACK_SHRINK);
  add(pilula_);
  show_all();
}

// A game's status badge: live, finished, starting soon, the kick-off time or another status.
// Main thread.
class GameStatusBadge : public Gtk::Box {
 public:
  GameStatusBadge(const Jogo& jogo, core::DateTime agora);
  const SeloDoJogo& badge() const { return selo_; }

 private:
  SeloDoJogo selo_;
};

namespace {
// Logical height requested for each card, whether or not it shows a score, which keeps the rows of
// a grid even.
constexpr double kAlturaDoCartao = 142;
}  // namespace

GameCard::GameCard(const Jogo& jogo, core::DateTime agora, std::function<void(const Jogo&)> aoTocar) : jogo_(jogo) {
  const TextosDaAgenda t = textosDaAgenda();
  ui_kit::InteractiveAreaOptions o;
  o.tooltip = jogo_.homeTeamName + " " + t.versus + " " + jogo_.awayTeamName;
  o.semanticLabel = o.tooltip;
  // Passes the card's own copy of the game by reference, so a callback that needs it after the
  // card is gone must copy it.
  o.onTap = [this, aoTocar = std::move(aoTocar)] {
    if (aoTocar) aoTocar(jogo_);
  };
  definirOpcoes(std::move(o));
  definirAnel({14, 2, 2});
  set_size_request(-1, core::scaledPx(kAlturaDoCartao));
  set_hexpand(true);
  cartao_.get_style_context()->add_class("nv-cartao-do-jogo");
  if (jogo_.isLive()) cartao_.get_style_context()->add_class("ao-vivo");

  auto* topo = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(8)));
  topo->pack_start(*escudo(jogo_.leagueLogo, 16, "emoji_events"), Gtk::PACK_SHRINK);
  std::string liga = jogo_.leagueName;
  if (!jogo_.leagueRound.empty()) liga += "  ·  " + jogo_.leagueRound;
  auto* nomeDaLiga = Gtk::manage(new Gtk::Label(liga));
  nomeDaLiga->get_style_context()->add_class("liga");
  nomeDaLiga->set_xalign(0);
  // Lets a long league name shrink to the room left beside the badge; otherwise its full width
  // would set the minimum width of the column.
  nomeDaLiga->set_ellipsize(Pango::ELLIPSIZE_END);
  topo->pack_start(*nomeDaLiga, Gtk::PACK_EXPAND_WIDGET);
  topo->pack_start(*Gtk::manage(new GameStatusBadge(jogo_, agora)), Gtk::PACK_SHRINK);
  cartao_.pack_start(*topo, Gtk::PACK_SHRINK);
  auto* casa = linhaDoTime(true);
  auto* fora = linhaDoTime(false);
  fora->set_margin_top(core::scaledPx(10));
  // pack_end fills from the bottom up, so the away row goes in first and the home row ends above
  // it. Any spare height falls between the league line and the teams.
  cartao_.pack_end(*fora, Gtk::PACK_SHRINK);
  cartao_.pack_end(*casa, Gtk::PACK_SHRINK);
  add(cartao_);
  show_all();
}

// Besides building the row, it records the emphasis and the score label of that side in the
// members, so it is meant to run once for each side.
Gtk::Box* GameCard::linhaDoTime(bool mandante) {
  const bool enfase = linhaEnfatizada(jogo_, mandante);
  (mandante ? enfaseDaCasa_ : enfaseDeFora_) = enfase;
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)));
  linha->pack_start(*escudo(mandante ? jogo_.homeTeamLogo : jogo_.awayTeamLogo, 28, "shield"), Gtk::PACK_SHRINK);
  auto* nome = Gtk::manage(new Gtk::Label(mandante ? jogo_.homeTeamName : jogo_.awayTeamName));
  nome->get_style_context()->add_class("time");
  nome->get_style_context()->add_class(enfase ? "enfatizado" : "apagado");
  nome->set_xalign(0);
  nome->set_ellipsize(Pango::ELLIPSIZE_END);
  linha->pack_start(*nome, Gtk::PACK_EXPAND_WIDGET);
  // placarVisivel must only be true when both scores are set, since they are dereferenced here
  // without another test.
  if (placarVisivel(jogo_)) {
    auto* placar = Gtk::manage(new Gtk::Label(std::to_string(mandante ? *jogo_.homeScore : *jogo_.awayScore)));
    placar->get_style_context()->add_class("placar");
    if (jogo_.isLive()) placar->get_style_context()->add_class("ao-vivo");
    linha->pack_start(*placar, Gtk::PACK_SHRINK);
    (mandante ? placarDaCasa_ : placarDeFora_) = placar;
  }
  return linha;
}

// Empty when the row was built without a score, which keeps a game with no score apart from one
// that stands at "0".
std::string GameCard::placar(bool mandante) const {
  const Gtk::Label* l = mandante ? placarDaCasa_ : placarDeFora_;
  return l ? std::string(l->get_text()) : std::string();
}

// The badge is worked out once for the given instant and does not follow the clock; a newer one
// comes with the next rebuild of the cards.
GameStatusBadge::GameStatusBadge(const Jogo& jogo, core::DateTime agora)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), selo_(gameStatusBadge(textosDaAgendaAtual(), jogo, agora)) {
  set_spacing(core::scaledPx(5));
  set_valign(Gtk::ALIGN_CENTER);
  auto ctx = get_style_context();
  ctx->add_class("nv-selo-do-jogo");
  switch (selo_.estilo) {
    case EstiloDoSelo::aoVivo: ctx->add_class("ao-vivo"); break;
    case EstiloDoSelo::emBreve: ctx->add_class("em-breve"); break;
    case EstiloDoSelo::horario: ctx->add_class("horario"); break;
    // The remaining styles have no class of their own and keep the plain badge look.
    default: break;
  }
  if (selo_.estilo == EstiloDoSelo::aoVivo) pack_start(*ponto(5, ui_kit::branco(1)), Gtk::PACK_SHRINK);
  auto* texto = Gtk::manage(new Gtk::Label(selo_.texto));
  pack_start(*texto, Gtk::PACK_SHRINK);
}

}  // namespace narvo::browse
