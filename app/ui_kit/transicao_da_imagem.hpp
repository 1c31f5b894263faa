#pragma once
// The cross-over of a content image once its picture arrives: the loading placeholder fades out
// in 80 ms (ease-out), then the picture fades in over 160 ms (ease-in).
#include <algorithm>
#include <cstdint>

#include "app/ui_kit/curva.hpp"

namespace narvo::ui_kit {

inline constexpr std::int64_t kSaidaDoMarcadorUs = 80'000;
inline constexpr std::int64_t kEntradaDaImagemUs = 160'000;
inline constexpr Curva curvaDeSaida{0.0, 0.0, 0.58, 1.0};    // ease-out
inline constexpr Curva curvaDeEntrada{0.42, 0.0, 1.0, 1.0};  // ease-in

struct TransitionOpacities {
  double marker;
  double image;
  bool finished;
};

// The two opacities `decorridoUs` after the picture arrived.
inline TransitionOpacities opacidadesDaTransicao(std::int64_t decorridoUs) {
  const double saida = std::clamp(double(decorridoUs) / kSaidaDoMarcadorUs, 0.0, 1.0);
  const double entrada = std::clamp(double(decorridoUs - kSaidaDoMarcadorUs) / kEntradaDaImagemUs, 0.0, 1.0);
  return {std::clamp(1.0 - curvaDeSaida.transformar(saida), 0.0, 1.0),
          std::clamp(curvaDeEntrada.transformar(entrada), 0.0, 1.0),
          decorridoUs >= kSaidaDoMarcadorUs + kEntradaDaImagemUs};
}

}  // namespace narvo::ui_kit
