#include "app/browse/ui/poster_grid.hpp"

#include <algorithm>

#include "app/browse/ui/channel_card.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/virtual_grid_view.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using catalogue::TipoDeItem;

PosterGrid::PosterGrid(Options options)
    : ui_kit::VirtualGrid(ui_kit::VirtualGridDefinition{
          .axis = ui_kit::GridAxis::vertical,
          .layout = [this](double w) { return layoutDaGrade(layoutFor(w), w, options_.horizontalMargin); },
          .factory = [this] { return newCell(); },
          .bind = [this](Gtk::Widget& c, std::size_t i) { bindCell(c, i); },
      }),
      options_(std::move(options)),
      items_(std::make_shared<const std::vector<ContentItem>>()) {
  get_style_context()->add_class("nv-poster-grid");
}

GridLayout PosterGrid::layoutFor(double viewWidth) const {
  const double w = options_.ruleWidth ? options_.ruleWidth() : viewWidth;
  return channels_ ? channelGridDelegate(w) : posterGridDelegate(w);
}

void PosterGrid::setItems(ItensDaGrade items) {
  if (!items) items = std::make_shared<const std::vector<ContentItem>>();
  const bool channels = !items->empty() && items->front().kind() == TipoDeItem::canal;
  items_ = std::move(items);
  if (channels != channels_) {
    channels_ = channels;
    discardCells();  // the other kind of card
  }
  setCount(items_->size());
}

Gtk::Widget* PosterGrid::newCell() {
  if (items_->empty()) return nullptr;
  const ContentItem& first = items_->front();
  const GridLayout g = layoutFor(view().get_allocated_width() / core::currentUiScale());
  if (channels_) return Gtk::manage(new ChannelCard(first, g.cardWidth));
  return Gtk::manage(new PosterCard(first, g.cardWidth));
}

void PosterGrid::bindCell(Gtk::Widget& cell, std::size_t i) {
  if (i >= items_->size()) return;
  const GridLayout g = layoutFor(view().get_allocated_width() / core::currentUiScale());
  // A view of the row of its own: the fields a card reads are kept with the card and go when it
  // is re-pointed, not with the shared list, where a scroll through it would keep them all.
  const ContentItem& listed = (*items_)[i];
  const ContentItem item(listed.kind(), listed.rows(), listed.rowIndex());
  if (channels_) {
    if (auto* c = dynamic_cast<ChannelCard*>(&cell)) c->setItem(item, g.cardWidth);
  } else if (auto* p = dynamic_cast<PosterCard*>(&cell)) {
    p->setItem(item, g.cardWidth);
  }
}

}  // namespace narvo::browse
