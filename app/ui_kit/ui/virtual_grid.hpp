#pragma once
// The virtualised view: a grid (rows that scroll up and down) or a strip (one row that scrolls
// sideways) of any number of cells, of which only those of the visible rows and a small overscan
// exist. Cells come from a pool: a factory makes them, a bind callback points one at an index as
// it scrolls in; the pool never grows with the item count. GTK 3 has no recycling list, so the
// inner view implements Gtk::Scrollable itself: its extent is rows x row height on the
// adjustment only; no child or window is ever taller or wider than the view.
//
// Layout comes from a callback of the view's logical width (cell size, columns, gaps, padding).
// Leading and trailing widgets scroll with the cells. Keyboard: arrows, Page Up/Down and
// Home/End move a focused index and scroll it into view; the focused index survives recycling
// (the view holds the focus while its cell is away); Tab leaves the view. Wheel steps glide
// (RolagemSuaveDesktop). Cells outside the visible rows but inside the overscan are mapped, so
// their pictures are asked for ahead; a cell that is re-bound or parked (unmapped) cancels its
// picture request. Main thread.
#include <gtkmm/scrolledwindow.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/ui_kit/grid_geometry.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"

namespace narvo::ui_kit {

struct VirtualGridDefinition {
  GridAxis eixo = GridAxis::vertical;
  // The layout for the view's logical width (allocation over the interface zoom).
  std::function<VirtualGridLayout(double larguraLogica)> layout;
  // A new, unbound, managed cell (Gtk::manage); the view owns it and frees it as it lets go.
  std::function<Gtk::Widget*()> fabrica;
  // Points a cell (made by fabrica) at an item.
  std::function<void(Gtk::Widget& celula, std::size_t indice)> ligar;
  std::size_t linhasAntes = 1;   // overscan behind the visible rows
  std::size_t linhasDepois = 2;  // and ahead of them
  double fatorDeVelocidade = 1.0;
};

class VirtualGridView;

namespace test {
struct VirtualGridTestAccess;
}

class VirtualGrid : public Gtk::ScrolledWindow {
  // The tests reach its state through it.
  friend struct test::VirtualGridTestAccess;

 public:
  explicit VirtualGrid(VirtualGridDefinition definicao);
  ~VirtualGrid() override;

  // The number of items; every live cell is bound again (the items may have changed).
  void definirQuantidade(std::size_t itens);
  // Binds every live cell again (same count, other facts) and recomputes the layout.
  void recarregar();
  // Destroys the pool: the next cells come from the factory (cells of another kind).
  void descartarCelulas();
  // Widgets that scroll with the cells before and after them (the view manages them; null
  // removes). Along the axis they take their natural extent for the view's width.
  void definirInicio(Gtk::Widget* widget);
  void definirFim(Gtk::Widget* widget);

  // Scrolls so that the cell of `indice` starts `folgaLogica` from the view's start.
  void scrollToIndex(std::size_t indice, double folgaLogica = 0);
  // Moves the focused index (and scrolls it into view); the cell takes the focus when `focar`.
  void focarIndice(std::size_t indice, bool focar = true);

  // The offset and the visible length along the axis, in logical px.
  double deslocamento() const;
  double extensaoVisivel() const;
  double extensaoMaxima() const;  // the largest offset
  void definirDeslocamento(double logico);

  std::size_t celulasVivas() const;  // the pool
  // The cell bound to an index, if any is.
  Gtk::Widget* celulaDe(std::size_t indice) const;
  // The bound indexes, in index order.
  std::vector<std::size_t> indicesLigados() const;
  RolagemSuaveDesktop& rolagem() { return *rolagem_; }
  VirtualGridView& visao() { return *visao_; }
  Glib::RefPtr<Gtk::Adjustment> ajusteDoEixo() const;

 private:
  std::size_t quantidade() const;
  std::optional<std::size_t> indiceFocado() const;
  // Bind callbacks so far (tests; one per cell scrolled in).
  std::size_t ligacoes() const;
  const GridGeometry& geometria() const;
  VirtualGridView* visao_;
  std::unique_ptr<RolagemSuaveDesktop> rolagem_;
};

}  // namespace narvo::ui_kit
