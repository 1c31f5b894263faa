#pragma once
// The catalogue's grid of cards on the virtualised view: poster cards, or channel cards when the
// first item is a live channel (an empty grid uses the poster layout). Card sizes follow the
// width the sizing rule sees (the page's, by default the grid's own), less the horizontal
// padding on both sides. Items are a shared list, never copied per build. Only the cards of the
// rows in view and a small overscan exist; they are re-pointed at other items as they scroll.
// Main thread.
#include <functional>
#include <memory>
#include <vector>

#include "app/browse/grid_layout.hpp"
#include "app/browse/poster_grid_sizing.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"

namespace narvo::browse {

using ItensDaGrade = std::shared_ptr<const std::vector<catalogue::ContentItem>>;

class PosterGrid : public ui_kit::VirtualGrid {
 public:
  struct Options {
    double horizontalPadding = 32;  // 32 on the catalogue pages, 0 on the favourites page
    // The width the sizing rule is applied to; the view's own width when empty.
    std::function<double()> sizingWidth;
  };
  explicit PosterGrid(Options opcoes);
  PosterGrid() : PosterGrid(Options{}) {}

  void setItems(ItensDaGrade itens);
  const ItensDaGrade& items() const { return items_; }
  bool usesChannelLayout() const { return channels_; }
  // The layout for a view width (what the view uses).
  GridLayout layoutFor(double larguraDaVisao) const;

 private:
  Gtk::Widget* newCell();
  void bindCell(Gtk::Widget& celula, std::size_t indice);

  Options options_;
  ItensDaGrade items_;
  bool channels_ = false;
};

}  // namespace narvo::browse
