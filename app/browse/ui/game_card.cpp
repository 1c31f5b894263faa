/*
 * Builds the card for one game out of GTK widgets. The constructor copies the game into the card,
 * sets the tap options, packs the header with league and badge, and calls linhaDoTime once per
 * team. That method also stores the emphasis flag and the score label of its side, which placar
 * later reads back as text. The card has no update method, so a changed score or status needs a
 * new card.
 */
#include "app/browse/ui/game_card.hpp"

#include <utility>

#include "app/browse/ui/game_status_badge.hpp"
#include "app/browse/ui/pecas_da_agenda.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

namespace narvo::browse {

using detail::escudo;
using detail::TextosDaAgenda;
using detail::textosDaAgenda;

namespace {
constexpr double kAlturaDoCartao = 142;
}  // namespace

GameCard::GameCard(const Jogo& jogo, core::DateTime agora, std::function<void(const Jogo&)> aoTocar) : jogo_(jogo) {
  const TextosDaAgenda t = textosDaAgenda();
  ui_kit::InteractiveAreaOptions o;
  o.tooltip = jogo_.homeTeamName + " " + t.versus + " " + jogo_.awayTeamName;
  o.semanticLabel = o.tooltip;
  // The handler passes the card's own copy of the game, so the caller's object may be gone by the
  // time of the tap. An empty aoTocar makes a tap do nothing.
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
  // The separator comes with the round, so a league without a round shows no dangling dot.
  if (!jogo_.leagueRound.empty()) liga += "  ·  " + jogo_.leagueRound;
  auto* nomeDaLiga = Gtk::manage(new Gtk::Label(liga));
  nomeDaLiga->get_style_context()->add_class("liga");
  nomeDaLiga->set_xalign(0);
  nomeDaLiga->set_ellipsize(Pango::ELLIPSIZE_END);
  topo->pack_start(*nomeDaLiga, Gtk::PACK_EXPAND_WIDGET);
  topo->pack_start(*Gtk::manage(new GameStatusBadge(jogo_, agora)), Gtk::PACK_SHRINK);
  cartao_.pack_start(*topo, Gtk::PACK_SHRINK);
  auto* casa = linhaDoTime(true);
  auto* fora = linhaDoTime(false);
  fora->set_margin_top(core::scaledPx(10));
  // pack_end fills from the bottom up, so the away row goes in first to end below the home row.
  // Spare height stays between the header and the teams.
  cartao_.pack_end(*fora, Gtk::PACK_SHRINK);
  cartao_.pack_end(*casa, Gtk::PACK_SHRINK);
  add(cartao_);
  show_all();
}

// Builds one side's row and records its state in the members of that side.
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
  if (placarVisivel(jogo_)) {
    // Both scores are dereferenced unchecked, so placarVisivel must hold only when the two are
    // set.
    auto* placar = Gtk::manage(new Gtk::Label(std::to_string(mandante ? *jogo_.homeScore : *jogo_.awayScore)));
    placar->get_style_context()->add_class("placar");
    if (jogo_.isLive()) placar->get_style_context()->add_class("ao-vivo");
    linha->pack_start(*placar, Gtk::PACK_SHRINK);
    (mandante ? placarDaCasa_ : placarDeFora_) = placar;
  }
  return linha;
}

std::string GameCard::placar(bool mandante) const {
  const Gtk::Label* l = mandante ? placarDaCasa_ : placarDeFora_;
  // Without a visible score the label was never created, and the result is an empty string.
  return l ? std::string(l->get_text()) : std::string();
}

}  // namespace narvo::browse
