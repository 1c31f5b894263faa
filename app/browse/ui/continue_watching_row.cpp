/*
 * Turns continue-watching entries into the options of a general card row, so that scrolling,
 * arrows and recycling stay in ContentRow. The constructor and setEntries both go through options,
 * which puts the entries in shared storage for the card callbacks.
 */
#include "app/browse/ui/continue_watching_row.hpp"

#include <memory>
#include <utility>

#include "app/browse/textos_do_inicio.hpp"
#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/l10n/app_localizations.hpp"

namespace narvo::browse {

using catalogue::ContentItem;

namespace {

void detachAcao(core::Task<void> t) { core::detach(std::move(t), "ContentActions"); }

}  // namespace

OpcoesDaFileira ContinueWatchingRow::options(std::vector<EntradaDeContinuar> entradas, double c) {
  // Both callbacks share this one immutable list, which lives as long as either of them does.
  auto dados = std::make_shared<const std::vector<EntradaDeContinuar>>(std::move(entradas));
  OpcoesDaFileira o;
  o.rowKey = "continuar-assistindo";
  o.title = textosDoInicio().continuar;
  o.itemCount = dados->size();
  o.itemWidth = c;
  o.itemHeight = alturaDoCartaoDoInicio(c);
  o.rodaVerticalRolaAPagina = true;
  // The first entry only gives a new card something to be built from until ligar binds it, so the
  // list must not be empty here.
  o.fabrica = [dados, c] { return Gtk::manage(new PosterCard(dados->front().item, c)); };
  o.ligar = [dados, c](Gtk::Widget& w, std::size_t i) {
    if (i >= dados->size()) return;
    const EntradaDeContinuar& e = (*dados)[i];
    auto& card = static_cast<PosterCard&>(w);
    ExtrasDoPosterCard extras;
    extras.subtitle = legendaDeContinuar(l10n::currentLocalizations().get(), e.origem);
    // The tap handler gets its own copy of the item, independent of the list.
    const ContentItem item = e.item;
    extras.onTap = [&card, item] { detachAcao(ContentActions::playContent(&card, item)); };
    card.setItem(e.item, c, progressoDaEntrada(e.origem), std::move(extras));
  };
  return o;
}

ContinueWatchingRow::ContinueWatchingRow(std::vector<EntradaDeContinuar> entradas, double c)
    : ContentRow(options(std::move(entradas), c)) {}

void ContinueWatchingRow::setEntries(std::vector<EntradaDeContinuar> entradas, double c) {
  update(options(std::move(entradas), c));
}

}  // namespace narvo::browse
