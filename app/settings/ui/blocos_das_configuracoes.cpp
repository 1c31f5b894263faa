/*
 * Holds the eased interpolation and the width test that the settings blocks share.
 */
#include "app/settings/ui/blocos_das_configuracoes.hpp"

#include <algorithm>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/rolagem_suave.hpp"

namespace narvo::settings {

using core::scaledPx;

// Clamping keeps a late tick from overshooting: t = 1.3 counts as 1.0.
double deslizar(double de, double ate, double t) {
  return de + (ate - de) * ui_kit::curvaDaRolagem.transformar(std::clamp(t, 0.0, 1.0));
}

// The comparison is strict, so a row of exactly 470 does not stack.
bool empilharNoEstreito(bool stackTrailingWhenNarrow, bool temTrailing, double larguraLogica) {
  return stackTrailingWhenNarrow && temTrailing && larguraLogica < kLarguraEstreitaDaLinha;
}

}  // namespace narvo::settings
