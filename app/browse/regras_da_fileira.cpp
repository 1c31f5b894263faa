/*
 * Computes a row's arrow visibility, the target of an arrow step and the offset during its
 * animation.
 */
#include "app/browse/regras_da_fileira.hpp"

#include <algorithm>

#include "app/ui_kit/rolagem_suave.hpp"

namespace narvo::browse {

SetasDaFileira setasDaFileira(double p, double m) { return {p > kFolgaDasSetas, p < m - kFolgaDasSetas}; }

double alvoDoPassoDaFileira(double p, double v, double m, int direcao) {
  // A 1000 px strip steps 968 * 0.86 = 832.48 px; the max keeps the upper bound from falling below
  // 0, which std::clamp requires.
  return std::clamp(p + (v - 32) * 0.86 * direcao, 0.0, std::max(0.0, m));
}

double valorDoPassoDaFileira(double de, double para, std::int64_t decorrido) {
  // Returns the target itself, so the step ends without a rounding remainder.
  if (decorrido >= kDuracaoDoPassoDaFileiraUs) return para;
  double t = std::max<std::int64_t>(0, decorrido) / double(kDuracaoDoPassoDaFileiraUs);
  return de + (para - de) * ui_kit::curvaDaRolagem.transformar(t);
}

}  // namespace narvo::browse
