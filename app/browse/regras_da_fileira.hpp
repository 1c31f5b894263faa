#pragma once
// The rules of a horizontal content row: when its arrows may show, where an arrow step goes and
// how the step moves over its 420 ms. Pure.
#include <cstdint>

namespace narvo::browse {

inline constexpr double kFolgaDasSetas = 4;                 // px from either end
inline constexpr std::int64_t kDuracaoDoPassoDaFileiraUs = 420000;
inline constexpr double kFatorDeVelocidadeDaFileira = 1.4;  // the row's wheel glide

struct SetasDaFileira {
  bool esquerda = false;
  bool direita = false;
  bool operator==(const SetasDaFileira&) const = default;
};

// offset p and maximum extent m: left while p > 4, right while p < m - 4.
SetasDaFileira setasDaFileira(double deslocamento, double maximo);

// An arrow step from p over a strip `visivel` wide: p + (visivel - 32) x 0.86 x direction,
// clamped to 0..maximo.
double alvoDoPassoDaFileira(double deslocamento, double visivel, double maximo, int direcao);

// The offset `decorridoUs` into a step from `de` to `para` (ease-out cubic, 420 ms).
double valorDoPassoDaFileira(double de, double para, std::int64_t decorridoUs);

}  // namespace narvo::browse
