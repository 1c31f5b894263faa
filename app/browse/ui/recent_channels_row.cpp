/*
 * Turns a list of channels into the options of a generic row, used both to construct the row and
 * to update it. The factory and binding callbacks share ownership of one immutable list, so it
 * lives as long as either of them does.
 */
#include "app/browse/ui/recent_channels_row.hpp"

#include <memory>
#include <utility>

#include "app/browse/regras_do_inicio.hpp"
#include "app/browse/textos_do_inicio.hpp"
#include "app/browse/ui/channel_card.hpp"

namespace narvo::browse {

using catalogue::ContentItem;

OpcoesDaFileira RecentChannelsRow::options(std::vector<ContentItem> canais, double s, std::function<void()> verTudo) {
  auto dados = std::make_shared<const std::vector<ContentItem>>(std::move(canais));
  const TextosDoInicio t = textosDoInicio();
  OpcoesDaFileira o;
  o.rowKey = "canais-recentes";
  o.title = t.canaisRecentes;
  o.itemCount = dados->size();
  // The slot is 16 × s wider than the card, which leaves the gap between cards: at s = 1.5, a 354
  // px card sits in a 378 px slot.
  o.itemWidth = 252 * s;
  o.itemHeight = kAlturaDoCanal;
  o.rodaVerticalRolaAPagina = true;
  o.actionLabel = t.verTudo;
  o.onAction = std::move(verTudo);
  o.fabrica = [dados, s] { return Gtk::manage(new ChannelCard(dados->front(), 236 * s)); };
  o.ligar = [dados, s](Gtk::Widget& w, std::size_t i) {
    if (i < dados->size()) static_cast<ChannelCard&>(w).setItem((*dados)[i], 236 * s);
  };
  return o;
}

RecentChannelsRow::RecentChannelsRow(std::vector<ContentItem> canais, double s, std::function<void()> verTudo)
    : ContentRow(options(std::move(canais), s, std::move(verTudo))) {}

void RecentChannelsRow::setChannels(std::vector<ContentItem> canais, double s, std::function<void()> verTudo) {
  update(options(std::move(canais), s, std::move(verTudo)));
}

}  // namespace narvo::browse
