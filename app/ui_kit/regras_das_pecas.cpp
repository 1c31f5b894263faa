/*
 * Computes what the detail and card pieces draw, from plain values and without shared state. The
 * first functions turn times, progress and addresses into fractions and a background choice;
 * disporEmLinhas wraps items line by line; desfocarPixels blurs a picture by running passarCaixa
 * over rows and then columns, once for each width from caixasDoDesfoque.
 */
#include "app/ui_kit/regras_das_pecas.hpp"

#include <algorithm>
#include <cmath>

namespace narvo::ui_kit {

double valorDoProgramaAtual(const HorarioDoPrograma& programa, std::chrono::system_clock::time_point agora) {
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  const auto total = duration_cast<seconds>(programa.fim - programa.inicio).count();
  // Also keeps the division below away from a zero or negative total.
  if (total < 1) return 0;
  const auto decorrido = duration_cast<seconds>(agora - programa.inicio).count();
  return std::clamp(double(decorrido) / double(total), 0.0, 1.0);
}

std::optional<double> progressoDaCapa(std::optional<double> progresso) {
  if (!progresso || !(*progresso > 0)) return std::nullopt;  // NaN fails the comparison too
  return std::min(*progresso, 1.0);
}

EscolhaDoFundo escolherFundo(const std::optional<std::string>& urlDoFundo, const std::optional<std::string>& urlDaCapa) {
  EscolhaDoFundo e;
  if (urlDoFundo && !urlDoFundo->empty()) {
    e.imagem = ImagemDoFundo::fundo;
    e.url = urlDoFundo;
    e.largura = 1600;
    e.larguraPeloLayout = true;
  } else if (urlDaCapa && !urlDaCapa->empty()) {
    e.imagem = ImagemDoFundo::capa;
    e.url = urlDaCapa;
    e.opacidade = 0.55;
    e.sigma = 42;
  }
  return e;
}

DisposicaoEmLinhas disporEmLinhas(const std::vector<TamanhoDoItem>& itens, double largura, double espacoEntreItens,
                                  double espacoEntreLinhas, bool centrar) {
  DisposicaoEmLinhas d;
  // Sized up front so that each position has the same index as its item.
  d.itens.resize(itens.size());
  std::size_t inicio = 0;
  double y = 0;
  while (inicio < itens.size()) {
    // As many items as fit; at least one per line.
    std::size_t fim = inicio;
    double ocupada = 0;
    while (fim < itens.size()) {
      const double w = std::min(itens[fim].largura, largura);
      const double comEste = fim == inicio ? w : ocupada + espacoEntreItens + w;
      // The first item is exempt, so every line takes at least one and the outer loop advances.
      // With width 100 and gap 5, items of 40, 50 and 30 fill 40, then 95; the third would reach
      // 130 and starts a new line.
      if (fim > inicio && comEste > largura) break;
      ocupada = comEste;
      ++fim;
    }
    double alturaDaLinha = 0;
    for (std::size_t i = inicio; i < fim; ++i) alturaDaLinha = std::max(alturaDaLinha, itens[i].altura);
    double x = centrar ? std::max(0.0, (largura - ocupada) / 2) : 0.0;
    for (std::size_t i = inicio; i < fim; ++i) {
      auto& p = d.itens[i];
      p.largura = std::min(itens[i].largura, largura);
      p.altura = itens[i].altura;
      p.x = x;
      p.y = y + (alturaDaLinha - p.altura) / 2;
      p.linha = d.linhas;
      x += p.largura + espacoEntreItens;
    }
    y += alturaDaLinha;
    ++d.linhas;
    inicio = fim;
    // The gap goes only between lines, so the total height has none at the end.
    if (inicio < itens.size()) y += espacoEntreLinhas;
  }
  d.altura = y;
  return d;
}

std::array<int, 3> caixasDoDesfoque(double sigma) {
  // Three boxes of widths wl or wl + 2 whose variances add up to sigma squared.
  constexpr int n = 3;
  const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
  int wl = std::max(1, int(std::floor(ideal)));
  // An odd width has a centre pixel, so the blur does not shift the picture.
  if (wl % 2 == 0) --wl;
  const int wu = wl + 2;
  const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4);
  // m is how many boxes take the smaller width. For sigma 2, ideal is about 4.12, wl is 3 and
  // mIdeal is 1.5, which rounds to 2: the boxes are 3, 3 and 5.
  const int m = int(std::lround(mIdeal));
  std::array<int, 3> caixas{};
  for (int i = 0; i < n; ++i) caixas[i] = i < m ? wl : wu;
  return caixas;
}

namespace {

// One box pass along a line of `n` pixels `salto` bytes apart, edges clamped.
void passarCaixa(std::uint8_t* linha, int n, int salto, int canais, int raio, std::vector<int>& copia) {
  // The pass reads from a copy because it writes in place, and blurred values would otherwise feed
  // into later sums.
  copia.resize(std::size_t(n) * canais);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < canais; ++c) copia[std::size_t(i) * canais + c] = linha[std::size_t(i) * salto + c];
  const int largura = 2 * raio + 1;
  auto valor = [&](int i, int c) { return copia[std::size_t(std::clamp(i, 0, n - 1)) * canais + c]; };
  for (int c = 0; c < canais; ++c) {
    int soma = 0;
    for (int j = -raio; j <= raio; ++j) soma += valor(j, c);
    for (int i = 0; i < n; ++i) {
      // Adding half the width rounds to nearest: with width 3, a sum of 11 gives 4 and a sum of 10
      // gives 3.
      linha[std::size_t(i) * salto + c] = std::uint8_t((soma + largura / 2) / largura);
      // The window slides by adding the entering pixel and dropping the leaving one, so the cost
      // per pixel does not grow with the radius.
      soma += valor(i + raio + 1, c) - valor(i - raio, c);
    }
  }
}

}  // namespace

void desfocarPixels(std::uint8_t* pixels, int largura, int altura, int passo, int canais, double sigma) {
  // Written as a negation so that a NaN sigma returns here too.
  if (!(sigma > 0) || largura <= 0 || altura <= 0) return;
  std::vector<int> copia;
  for (int caixa : caixasDoDesfoque(sigma)) {
    const int raio = (caixa - 1) / 2;
    // A box of width 1 would leave the pixels as they are.
    if (raio <= 0) continue;
    for (int y = 0; y < altura; ++y) passarCaixa(pixels + std::size_t(y) * passo, largura, canais, canais, raio, copia);
    // For a column the step between pixels is the row stride, so the same pass works downwards.
    for (int x = 0; x < largura; ++x) passarCaixa(pixels + std::size_t(x) * canais, altura, passo, canais, raio, copia);
  }
}

}  // namespace narvo::ui_kit
