// The rules of the detail and card pieces, without a display.
#include "app/ui_kit/regras_das_pecas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

using namespace narvo::ui_kit;
using namespace std::chrono;

namespace {

// Each test calls one free function with literal inputs and compares the result with numbers
// worked out by hand, so the tests share no state and can run in any order. They cover the
// progress value of a running programme, the cover's optional progress, the choice of backdrop
// picture, the wrapping of items into centred lines, and the box blur. The blur tests check
// general properties, such as an unchanged flat picture, symmetry and a kept total, because exact
// blurred pixels would tie them to one rounding scheme.
TEST(BarraDoProgramaAtual, ValueTable) {
  const system_clock::time_point t0{hours(480000)};
  struct Caso {
    const char* nome;
    system_clock::duration inicio, fim, agora;
    double valor;
  };
  // Both times are cut to whole seconds before the division: 50.999 s of 100 s counts as 50/100 =
  // 0.5, and 2 s of 4.999 s as 2/4 = 0.5. A programme of 900 ms therefore has a total of 0 and
  // must give 0.0 rather than a division by zero.
  const Caso casos[] = {
      {"not started", seconds(0), seconds(3600), seconds(-60), 0.0},
      {"at the start", seconds(0), seconds(3600), seconds(0), 0.0},
      {"half", seconds(0), seconds(3600), seconds(1800), 0.5},
      {"elapsed truncated", seconds(0), seconds(100), milliseconds(50999), 0.5},
      {"total in whole seconds", seconds(0), milliseconds(4999), seconds(2), 0.5},
      {"ended", seconds(0), seconds(3600), seconds(7200), 1.0},
      {"under one second", seconds(0), milliseconds(900), milliseconds(500), 0.0},
      {"end before start", seconds(60), seconds(0), seconds(30), 0.0},
  };
  for (const auto& c : casos) {
    HorarioDoPrograma p{t0 + c.inicio, t0 + c.fim};
    EXPECT_DOUBLE_EQ(valorDoProgramaAtual(p, t0 + c.agora), c.valor) << c.nome;
  }
}

TEST(CapaDosDetalhes, BarShownOnlyAboveZeroAndClamped) {
  EXPECT_EQ(progressoDaCapa(std::nullopt), std::nullopt);
  EXPECT_EQ(progressoDaCapa(0.0), std::nullopt);
  EXPECT_EQ(progressoDaCapa(-0.3), std::nullopt);
  // NaN fails every ordered comparison, so a rule written only as "hide when <= 0" would let it
  // through to the bar.
  EXPECT_EQ(progressoDaCapa(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(progressoDaCapa(0.5), 0.5);
  EXPECT_EQ(progressoDaCapa(1.4), 1.0);
}

TEST(FundoDosDetalhes, PictureChoice) {
  auto fundo = escolherFundo("http://h/fundo.jpg", "http://h/capa.jpg");
  EXPECT_EQ(fundo.imagem, ImagemDoFundo::fundo);
  EXPECT_EQ(fundo.url, "http://h/fundo.jpg");
  EXPECT_EQ(fundo.largura, 1600);
  EXPECT_TRUE(fundo.larguraPeloLayout);
  EXPECT_EQ(fundo.sigma, 0);
  EXPECT_EQ(fundo.opacidade, 1.0);

  // An absent address and an empty one must behave alike: both fall back to the cover, which is
  // requested narrower, blurred and dimmed.
  for (const auto& semFundo : {std::optional<std::string>(), std::optional<std::string>("")}) {
    auto capa = escolherFundo(semFundo, "http://h/capa.jpg");
    EXPECT_EQ(capa.imagem, ImagemDoFundo::capa);
    EXPECT_EQ(capa.url, "http://h/capa.jpg");
    EXPECT_EQ(capa.largura, 480);
    EXPECT_FALSE(capa.larguraPeloLayout);
    EXPECT_EQ(capa.opacidade, 0.55);
    EXPECT_EQ(capa.sigma, 42);
  }
  auto nenhuma = escolherFundo("", "");
  EXPECT_EQ(nenhuma.imagem, ImagemDoFundo::nenhuma);
  // With no picture the address is absent, not an empty string.
  EXPECT_EQ(nenhuma.url, std::nullopt);
}

TEST(LinhaDeMetadados, WrapsIntoCentredLines) {
  const std::vector<TamanhoDoItem> itens = {{40, 20}, {50, 20}, {60, 30}, {30, 20}};
  auto larga = disporEmLinhas(itens, 400, 14, 8);
  EXPECT_EQ(larga.linhas, 1);
  // 180 px of items plus three gaps of 14 is 222, which leaves (400 - 222) / 2 = 89 px on each
  // side.
  const double ocupada = 40 + 50 + 60 + 30 + 3 * 14;
  EXPECT_DOUBLE_EQ(larga.itens[0].x, (400 - ocupada) / 2);
  EXPECT_DOUBLE_EQ(larga.itens[1].x, larga.itens[0].x + 40 + 14);
  EXPECT_DOUBLE_EQ(larga.itens[0].y, 5);  // centred on the 30 px line
  EXPECT_DOUBLE_EQ(larga.altura, 30);

  // 40 + 14 + 50 + 14 + 60 = 178 fits in 180; the fourth goes to a second line.
  auto estreita = disporEmLinhas(itens, 180, 14, 8);
  ASSERT_EQ(estreita.linhas, 2);
  EXPECT_EQ(estreita.itens[2].linha, 0);
  EXPECT_EQ(estreita.itens[3].linha, 1);
  EXPECT_DOUBLE_EQ(estreita.itens[0].x, 1);
  // Each line is centred by itself: the lone 30 px item starts at (180 - 30) / 2 = 75, whatever
  // the line above holds.
  EXPECT_DOUBLE_EQ(estreita.itens[3].x, 75);
  EXPECT_DOUBLE_EQ(estreita.itens[3].y, 30 + 8);
  EXPECT_DOUBLE_EQ(estreita.altura, 30 + 8 + 20);

  // Wider than the line: a line of its own, cut to the line's width.
  auto larguraDemais = disporEmLinhas({{20, 10}, {500, 10}, {20, 10}}, 100, 14, 8);
  EXPECT_EQ(larguraDemais.linhas, 3);
  EXPECT_DOUBLE_EQ(larguraDemais.itens[1].largura, 100);
  EXPECT_DOUBLE_EQ(larguraDemais.itens[1].x, 0);

  EXPECT_EQ(disporEmLinhas({}, 100, 14, 8).altura, 0);
}

TEST(Desfoque, BoxesApproximateTheGaussian) {
  for (double sigma : {1.0, 4.0, 12.0, 42.0}) {
    double variancia = 0;
    // A box of width w has variance (w * w - 1) / 12, and the variances of successive passes add
    // up, so the root of the sum is the sigma reached. A box of 3 adds 8 / 12, about 0.67.
    for (int w : caixasDoDesfoque(sigma)) {
      // An odd box has a centre pixel; an even one would shift the picture by half a pixel.
      EXPECT_EQ(w % 2, 1) << sigma;
      variancia += (double(w) * w - 1) / 12;
    }
    // Whole odd widths can reach only certain sigmas, hence the tolerance.
    EXPECT_NEAR(std::sqrt(variancia), sigma, 0.6) << sigma;
  }
}

TEST(Desfoque, SpreadsEvenlyAndClampsTheEdges) {
  // A flat picture stays flat up to its edges (a clamped edge adds no dark border).
  const int w = 40, h = 30, canais = 4, passo = w * canais + 8;  // padded rows
  std::vector<std::uint8_t> plana(std::size_t(passo) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * canais; ++x) plana[std::size_t(y) * passo + x] = 200;
  desfocarPixels(plana.data(), w, h, passo, canais, 6);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w * canais; ++x) ASSERT_EQ(plana[std::size_t(y) * passo + x], 200) << x << "," << y;
    // The 8 bytes after each row's 160 belong to no pixel and must stay 0: the blur has to step by
    // the stride but write only the row's width.
    for (int x = w * canais; x < passo; ++x) ASSERT_EQ(plana[std::size_t(y) * passo + x], 0) << "padding touched";
  }

  // A bright square in the middle spreads symmetrically, keeps its mass and its peak drops.
  const int n = 61;
  std::vector<std::uint8_t> ponto(std::size_t(n) * n, 0);
  for (int y = 28; y <= 32; ++y)
    for (int x = 28; x <= 32; ++x) ponto[std::size_t(y) * n + x] = 255;
  // The long start value sets the type of the sum. The total here is 25 * 255 = 6375, far beyond
  // what a byte can hold.
  const long antes = std::accumulate(ponto.begin(), ponto.end(), 0L);
  desfocarPixels(ponto.data(), n, n, n, 1, 3);
  const long depois = std::accumulate(ponto.begin(), ponto.end(), 0L);
  EXPECT_NEAR(double(depois), double(antes), antes * 0.03);
  EXPECT_LT(ponto[30 * n + 30], 255);
  // Column 36 lies 4 px outside the square, which ends at column 32, so any light there came from
  // the blur.
  EXPECT_GT(ponto[30 * n + 36], 0);
  EXPECT_EQ(ponto[30 * n + 24], ponto[30 * n + 36]);
  EXPECT_EQ(ponto[24 * n + 30], ponto[36 * n + 30]);
  EXPECT_GE(ponto[30 * n + 30], ponto[30 * n + 33]);

  auto intacta = ponto;
  // Sigma 0 must leave the buffer exactly as it was.
  desfocarPixels(intacta.data(), n, n, n, 1, 0);
  EXPECT_EQ(intacta, ponto);
}

}  // namespace
