#pragma once
// The arithmetic of the virtualised view (VirtualGrid): where each cell of a grid or a
// strip sits, how far the content reaches and which cells a scroll offset shows. Pure; logical or
// device pixels alike, as long as one call uses one of them.
#include <cstddef>
#include <optional>

#include "app/ui_kit/index_range.hpp"

namespace narvo::ui_kit {

enum class GridAxis { vertical, horizontal };

// One layout, for one width of the view. Vertical: rows of `colunas` cells that scroll up and
// down. Horizontal: one row of cells that scrolls sideways (colunas is ignored).
struct VirtualGridLayout {
  GridAxis eixo = GridAxis::vertical;
  int colunas = 1;
  double larguraDaCelula = 0;
  double alturaDaCelula = 0;
  double espacoEntreColunas = 0;  // vertical: between cells of a row; horizontal: after every cell
  double espacoEntreLinhas = 0;   // vertical only, between rows
  double margemInicial = 0;       // left padding (both axes)
  double margemFinal = 0;         // right padding (both axes)
  double margemSuperior = 0;      // horizontal: above the cells
};

struct CellRect {
  double x = 0, y = 0, largura = 0, altura = 0;
};

class GridGeometry {
 public:
  // `antes` and `depois` are the extents of the leading and trailing widgets along the axis.
  GridGeometry(VirtualGridLayout layout, std::size_t itens, double antes = 0, double depois = 0);

  const VirtualGridLayout& layout() const { return layout_; }
  std::size_t itens() const { return itens_; }
  int colunas() const;
  std::size_t linhas() const;
  // The distance from one row (or strip cell) to the next.
  double passo() const;
  // The whole content along the axis, leading and trailing widgets included.
  double extensao() const;
  // Where the trailing widget starts along the axis.
  double inicioDoFinal() const;
  // Where the leading (or trailing) widget starts in the window's coordinates at an offset, while
  // it reaches to within `folga` of the window [0, visivel); none while it lies further away.
  std::optional<double> posicaoDoInicio(double deslocamento, double visivel, double folga) const;
  std::optional<double> posicaoDoFinal(double deslocamento, double visivel, double folga) const;
  // The cell of `indice` in content coordinates (offset 0).
  CellRect celula(std::size_t indice) const;
  // The cells that a window [deslocamento, deslocamento + visivel) along the axis touches, widened
  // by `linhasAntes` rows behind and `linhasDepois` rows ahead.
  IndexRange visiveis(double deslocamento, double visivel, std::size_t linhasAntes = 0,
                          std::size_t linhasDepois = 0) const;
  // The offset that brings a cell into a window of `visivel`, moving as little as possible: the
  // current one when it is already whole inside.
  double deslocamentoParaMostrar(std::size_t indice, double deslocamentoAtual, double visivel) const;
  // The offset that puts a cell's start `folga` from the window's start, clamped to the content.
  double deslocamentoDoIndice(std::size_t indice, double folga, double visivel) const;

  // Keyboard moves from `atual`: by one cell across, one row along, a page of rows, the ends.
  std::size_t indiceAoLado(std::size_t atual, int direcao) const;   // -1 / +1 along the row
  std::size_t indiceAcima(std::size_t atual, int direcao) const;    // -1 up / +1 down a row
  std::size_t indiceDaPagina(std::size_t atual, int direcao, double visivel) const;

 private:
  VirtualGridLayout layout_;
  std::size_t itens_;
  double antes_, depois_;
};

}  // namespace narvo::ui_kit
