#include "app/ui_kit/grid_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace narvo::ui_kit {

GridGeometry::GridGeometry(VirtualGridLayout layout, std::size_t itens, double antes, double depois)
    : layout_(layout), itens_(itens), antes_(std::max(0.0, antes)), depois_(std::max(0.0, depois)) {
  layout_.colunas = std::max(1, layout_.colunas);
}

int GridGeometry::colunas() const {
  return layout_.eixo == GridAxis::horizontal ? int(std::max<std::size_t>(1, itens_)) : layout_.colunas;
}

std::size_t GridGeometry::linhas() const {
  if (layout_.eixo == GridAxis::horizontal) return itens_ ? 1 : 0;
  return (itens_ + layout_.colunas - 1) / layout_.colunas;
}

double GridGeometry::passo() const {
  if (layout_.eixo == GridAxis::horizontal) return layout_.larguraDaCelula + layout_.espacoEntreColunas;
  return layout_.alturaDaCelula + layout_.espacoEntreLinhas;
}

double GridGeometry::inicioDoFinal() const {
  if (layout_.eixo == GridAxis::horizontal)
    return antes_ + layout_.margemInicial + double(itens_) * passo() + layout_.margemFinal;
  std::size_t n = linhas();
  return antes_ + (n ? double(n) * passo() - layout_.espacoEntreLinhas : 0.0);
}

double GridGeometry::extensao() const { return inicioDoFinal() + depois_; }

namespace {
std::optional<double> perto(double inicio, double extensao, double visivel, double folga) {
  if (inicio + extensao < -folga || inicio > visivel + folga) return std::nullopt;
  return inicio;
}
}  // namespace

std::optional<double> GridGeometry::posicaoDoInicio(double deslocamento, double visivel, double folga) const {
  return perto(-deslocamento, antes_, visivel, folga);
}

std::optional<double> GridGeometry::posicaoDoFinal(double deslocamento, double visivel, double folga) const {
  return perto(inicioDoFinal() - deslocamento, depois_, visivel, folga);
}

CellRect GridGeometry::celula(std::size_t i) const {
  CellRect r{0, 0, layout_.larguraDaCelula, layout_.alturaDaCelula};
  if (layout_.eixo == GridAxis::horizontal) {
    r.x = antes_ + layout_.margemInicial + double(i) * passo();
    r.y = layout_.margemSuperior;
    return r;
  }
  std::size_t linha = i / layout_.colunas, coluna = i % layout_.colunas;
  r.x = layout_.margemInicial + double(coluna) * (layout_.larguraDaCelula + layout_.espacoEntreColunas);
  r.y = antes_ + double(linha) * passo();
  return r;
}

IndexRange GridGeometry::visiveis(double deslocamento, double visivel, std::size_t linhasAntes,
                                          std::size_t linhasDepois) const {
  std::size_t n = linhas();
  double p = passo();
  if (n == 0 || !(p > 0) || !(visivel > 0)) return {};
  double origem = antes_ + (layout_.eixo == GridAxis::horizontal ? layout_.margemInicial : 0.0);
  double de = (deslocamento - origem) / p, ate = (deslocamento + visivel - origem) / p;
  // Units along the axis: rows when vertical, cells when horizontal.
  std::size_t unidades = layout_.eixo == GridAxis::horizontal ? itens_ : n;
  if (ate <= 0 || de >= double(unidades)) return {};
  auto primeira = std::size_t(std::max(0.0, std::floor(de)));
  auto ultima = std::min(unidades, std::size_t(std::ceil(ate)));
  primeira = primeira > linhasAntes ? primeira - linhasAntes : 0;
  ultima = std::min(unidades, ultima + linhasDepois);
  if (layout_.eixo == GridAxis::horizontal) return {primeira, ultima};
  std::size_t c = std::size_t(layout_.colunas);
  return {primeira * c, std::min(itens_, ultima * c)};
}

double GridGeometry::deslocamentoParaMostrar(std::size_t i, double atual, double visivel) const {
  if (i >= itens_) return atual;
  auto r = celula(i);
  bool h = layout_.eixo == GridAxis::horizontal;
  double ini = h ? r.x : r.y, fim = ini + (h ? r.largura : r.altura);
  double maximo = std::max(0.0, extensao() - visivel);
  double alvo = atual;
  if (ini < atual) alvo = ini;
  else if (fim > atual + visivel) alvo = fim - visivel;
  if (h && alvo != atual) alvo += ini < atual ? -layout_.margemInicial : layout_.margemFinal;
  return std::clamp(alvo, 0.0, maximo);
}

double GridGeometry::deslocamentoDoIndice(std::size_t i, double folga, double visivel) const {
  if (itens_ == 0) return 0;
  auto r = celula(std::min(i, itens_ - 1));
  double ini = layout_.eixo == GridAxis::horizontal ? r.x : r.y;
  return std::clamp(ini - folga, 0.0, std::max(0.0, extensao() - visivel));
}

std::size_t GridGeometry::indiceAoLado(std::size_t atual, int direcao) const {
  if (itens_ == 0) return 0;
  if (direcao < 0) return atual == 0 ? 0 : std::min(atual, itens_) - 1;
  return std::min(atual + 1, itens_ - 1);
}

std::size_t GridGeometry::indiceAcima(std::size_t atual, int direcao) const {
  if (itens_ == 0) return 0;
  if (layout_.eixo == GridAxis::horizontal) return std::min(atual, itens_ - 1);
  std::size_t c = std::size_t(layout_.colunas);
  if (direcao < 0) return atual >= c ? atual - c : atual;
  // Down from the last full row lands on the last item when the row below is short.
  if (atual / c + 1 >= linhas()) return atual;
  return std::min(atual + c, itens_ - 1);
}

std::size_t GridGeometry::indiceDaPagina(std::size_t atual, int direcao, double visivel) const {
  if (itens_ == 0) return 0;
  double p = passo();
  auto porPagina = std::size_t(std::max(1.0, p > 0 ? std::floor(visivel / p) : 1.0));
  std::size_t c = layout_.eixo == GridAxis::horizontal ? 1 : std::size_t(layout_.colunas);
  std::size_t salto = porPagina * c;
  if (direcao < 0) return atual >= salto ? atual - salto : atual % c;
  std::size_t alvo = atual + salto;
  if (alvo < itens_) return alvo;
  // Past the end: the same column of the last row, else the last item.
  std::size_t ultimaLinha = (linhas() - 1) * c + atual % c;
  return std::min(itens_ - 1, ultimaLinha);
}

}  // namespace narvo::ui_kit
