// A content row's arrow flags at their 4 px margins, the arrow step's clamping at both ends and
// its 420 ms ease-out motion.
#include <gtest/gtest.h>

#include "app/browse/regras_da_fileira.hpp"

namespace narvo::browse {
namespace {

TEST(SetasDaFileira, FourPixelsFromEitherEnd) {
  struct Caso {
    double p, m;
    bool esquerda, direita;
  };
  const Caso casos[] = {
      {0, 500, false, true},  {3, 500, false, true},  {4, 500, false, true}, {5, 500, true, true},
      {495, 500, true, true}, {496, 500, true, false}, {500, 500, true, false},
      {0, 0, false, false},  // the cards fit: never a right arrow
      {0, 4, false, false},
  };
  for (const auto& c : casos) {
    auto s = setasDaFileira(c.p, c.m);
    EXPECT_EQ(s.esquerda, c.esquerda) << c.p << "/" << c.m;
    EXPECT_EQ(s.direita, c.direita) << c.p << "/" << c.m;
  }
}

TEST(PassoDaFileira, MostOfTheWidthClampedToTheEnds) {
  // (1000 - 32) x 0.86 = 832.48 per step.
  EXPECT_DOUBLE_EQ(alvoDoPassoDaFileira(0, 1000, 5000, +1), 832.48);
  EXPECT_DOUBLE_EQ(alvoDoPassoDaFileira(2000, 1000, 5000, -1), 2000 - 832.48);
  EXPECT_DOUBLE_EQ(alvoDoPassoDaFileira(4500, 1000, 5000, +1), 5000);  // stops exactly at the end
  EXPECT_DOUBLE_EQ(alvoDoPassoDaFileira(300, 1000, 5000, -1), 0);      // and at the start
  EXPECT_DOUBLE_EQ(alvoDoPassoDaFileira(0, 1000, 0, +1), 0);
}

TEST(PassoDaFileira, EasesOutOver420Milliseconds) {
  EXPECT_DOUBLE_EQ(valorDoPassoDaFileira(100, 900, 0), 100);
  double meio = valorDoPassoDaFileira(100, 900, 210000);
  EXPECT_GT(meio, 500);  // ease-out: past the middle at half time
  EXPECT_LT(meio, 900);
  EXPECT_LT(valorDoPassoDaFileira(100, 900, 100000), meio);
  EXPECT_DOUBLE_EQ(valorDoPassoDaFileira(100, 900, 420000), 900);
  EXPECT_DOUBLE_EQ(valorDoPassoDaFileira(100, 900, 999999), 900);
  EXPECT_DOUBLE_EQ(valorDoPassoDaFileira(900, 100, 420000), 100);
}

}  // namespace
}  // namespace narvo::browse
