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
  struct Opcoes {
    double margemHorizontal = 32;  // 32 on the catalogue pages, 0 on the favourites page
    // The width the sizing rule is applied to; the view's own width when empty.
    std::function<double()> larguraDaRegra;
  };
  explicit PosterGrid(Opcoes opcoes);
  PosterGrid() : PosterGrid(Opcoes{}) {}

  void definirItens(ItensDaGrade itens);
  const ItensDaGrade& itens() const { return itens_; }
  bool layoutDeCanais() const { return canais_; }
  // The layout for a view width (what the view uses).
  GridLayout layoutPara(double larguraDaVisao) const;

 private:
  Gtk::Widget* novaCelula();
  void ligar(Gtk::Widget& celula, std::size_t indice);

  Opcoes opcoes_;
  ItensDaGrade itens_;
  bool canais_ = false;
};

}  // namespace narvo::browse
