/*
 * Draws a fading layer with a gradient, two round buttons and a title, and places those children
 * by hand. The owner hands content to set at any time, but it reaches the widgets only through
 * aplicar, when the layer is visible or being revealed. reveal picks the target and a ticker moves
 * opacidade_ towards it, which on_draw uses as the alpha of the whole layer. Children are built
 * once, on first reveal or first access to a button.
 */
#include "app/browse/ui/poster_card_hover_actions.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/browse/content_menu.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::browse {

using ui_kit::Cor;

namespace {

std::string legendaDeReproduzir(bool temProgresso) {
  if (auto t = l10n::currentLocalizations()) return temProgresso ? t->resumePlaybackAction() : t->playAction();
  return temProgresso ? "Continuar" : "Reproduzir";
}

}  // namespace

PosterCardHoverActions::PosterCardHoverActions(std::function<void()> aoReproduzir, std::function<void()> aoFavoritar)
    : aoReproduzir_(std::move(aoReproduzir)), aoFavoritar_(std::move(aoFavoritar)) {
  // A show_all on the parent must not bring the layer up; only reveal shows it.
  set_no_show_all(true);
  hide();
}

void PosterCardHoverActions::construir() {
  if (reproduzir_) return;
  ui_kit::RoundButtonOptions play;
  play.icon = "play_arrow";
  play.diameter = 52;
  play.iconSize = 32;
  play.light = true;
  play.onTap = aoReproduzir_;
  reproduzir_ = Gtk::manage(new ui_kit::BotaoRedondoDesktop(play));
  ui_kit::RoundButtonOptions fav;
  fav.icon = "favorite_border";
  fav.diameter = 32;
  fav.iconSize = 18;
  fav.light = false;
  fav.onTap = aoFavoritar_;
  favorito_ = Gtk::manage(new ui_kit::BotaoRedondoDesktop(fav));

  titulo_.set_xalign(0);
  titulo_.set_line_wrap(true);
  titulo_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  titulo_.set_lines(4);
  titulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  // Keeps a long title from asking for a wide natural width. The real width comes from
  // on_size_allocate.
  titulo_.set_max_width_chars(1);
  ui_kit::estiloProprio(titulo_, "color: white; font-weight: bold; font-size: " +
                                     ui_kit::cssPxDeTexto(12.5, core::currentUiScale()) +
                                     "; text-shadow: 0 1px 6px rgba(0,0,0,0.85);");

  // Placed by hand in on_size_allocate; no windows of their own, so the card's raise and fade
  // reach every part (made windowless before they join a card that may be realised already).
  for (Gtk::Widget* filho : {static_cast<Gtk::Widget*>(reproduzir_), static_cast<Gtk::Widget*>(favorito_),
                             static_cast<Gtk::Widget*>(&titulo_)}) {
    // The layer refuses show_all from above, so the children have to be shown here.
    filho->show_all();
    desenharNaJanelaDoPai(*filho);
    put(*filho, 0, 0);
  }
  // Called last, so the callback can use playButton() and favouriteButton(): construir then
  // returns early because reproduzir_ is set.
  if (onBuilt_) onBuilt_();
  queue_resize();
}

PosterCardHoverActions::~PosterCardHoverActions() = default;

void PosterCardHoverActions::set(const std::string& titulo, bool favorito, bool temProgresso) {
  pedido_ = Conteudo{titulo, favorito, temProgresso};
  if (visivel_) aplicar();
}

void PosterCardHoverActions::aplicar() {
  construir();
  // aplicou_ covers the first pass: an empty title with both flags false equals the default
  // aplicado_, and without the flag the icon and tooltips would never be set.
  if (aplicou_ && pedido_ == aplicado_) return;
  aplicou_ = true;
  aplicado_ = pedido_;
  titulo_.set_text(aplicado_.titulo);
  // Each tooltip set makes GTK query the tooltip under the pointer again (X round trips), and a
  // scroll re-points the hovered card every few wheel notches: only a new caption is set.
  const auto legendar = [](Gtk::Widget& botao, const std::string& legenda) {
    if (botao.get_tooltip_text() != legenda) botao.set_tooltip_text(legenda);
  };
  legendar(*reproduzir_, legendaDeReproduzir(aplicado_.temProgresso));
  favorito_->definirIcone(favouriteIcon(aplicado_.favorito));
  favorito_->definirCorDoIcone(aplicado_.favorito ? std::optional<Cor>(ui_kit::paleta::vermelhoDaMarca) : std::nullopt);
  legendar(*favorito_, favouriteCaption(aplicado_.favorito));
}

void PosterCardHoverActions::reveal(bool visivel) {
  if (visivel == visivel_) return;
  visivel_ = visivel;
  if (visivel) aplicar();
  if (visivel) show();
  // Nothing is on screen to animate, so the opacity jumps straight to its end value.
  if (!get_mapped()) {
    tique_.stop();
    opacidade_ = visivel ? 1 : 0;
    if (!visivel) hide();
    return;
  }
  // Starting from the current opacity avoids a jump when the direction changes mid-fade. Leaving
  // at 0.4 gives 0.2 after 60 ms and 0 after 120 ms; the elapsed time is in microseconds.
  const double inicio = opacidade_;
  tique_.start([this, inicio](gint64 decorrido) {
    const double alvo = visivel_ ? 1 : 0;
    double t = std::min(1.0, decorrido / 120000.0);
    opacidade_ = inicio + (alvo - inicio) * t;
    queue_draw();
    if (t >= 1 && !visivel_) hide();  // no pointer input while invisible
    return t < 1;
  });
}

void PosterCardHoverActions::finish() {
  if (!tique_.running()) return;
  tique_.stop();
  opacidade_ = visivel_ ? 1 : 0;
  if (!visivel_) hide();
  queue_draw();
}

void PosterCardHoverActions::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  if (!reproduzir_) return;
  // The layer has no window of its own, so child positions need its x and y added.
  const int x = a.get_x(), y = a.get_y(), w = a.get_width(), h = a.get_height();
  auto colocar = [](Gtk::Widget& filho, int cx, int cy, int cw, int ch) {
    Gtk::Allocation r(cx, cy, cw, ch);
    filho.size_allocate(r);
  };
  int m = 0, n = 0;
  reproduzir_->get_preferred_width(m, n);
  // Saved because n is overwritten by the height query below.
  const int pw = n;
  reproduzir_->get_preferred_height(m, n);
  colocar(*reproduzir_, x + (w - pw) / 2, y + (h - n) / 2, pw, n);
  favorito_->get_preferred_width(m, n);
  const int fw = n;
  favorito_->get_preferred_height(m, n);
  const int folga = core::scaledPx(8 - 32 * 0.05);  // room kept for the button's hover growth
  colocar(*favorito_, x + w - fw - folga, y + folga, fw, n);
  const int margem = core::scaledPx(8);
  // Stays at least 1 on a card narrower than its two margins.
  const int tw = std::max(1, w - 2 * margem);
  titulo_.get_preferred_height_for_width(tw, m, n);
  // Anchored at the bottom margin, so extra title lines grow upwards.
  colocar(titulo_, x + margem, y + h - margem - n, tw, n);
}

bool PosterCardHoverActions::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (opacidade_ <= 0.001) return true;
  const double w = get_allocated_width(), h = get_allocated_height();
  // Gradient and children are composed at full strength and faded once as a group. Fading each
  // alone would let the gradient show through the buttons. On a 300 px card the gradient is clear
  // at 120 px.
  cr->push_group();
  auto g = Cairo::LinearGradient::create(0, 0, 0, h);
  g->add_color_stop_rgba(0, 0, 0, 0, 0.40);
  g->add_color_stop_rgba(0.40, 0, 0, 0, 0);
  g->add_color_stop_rgba(1, 0, 0, 0, 0.70);
  cr->rectangle(0, 0, w, h);
  cr->set_source(g);
  cr->fill();
  Gtk::Fixed::on_draw(cr);
  cr->pop_group_to_source();
  cr->paint_with_alpha(opacidade_);
  return true;
}

}  // namespace narvo::browse
