#pragma once
// The kit's easing curves: the wheel glide and the progress bar, the menu, the dialog coming in
// and going out.
#include "app/ui_kit/curva.hpp"

namespace narvo::ui_kit {

constexpr Curva curvaDaRolagem{0.215, 0.61, 0.355, 1.0};   // the wheel glide and the progress bar
constexpr Curva curvaDoMenu{0.0, 0.0, 0.58, 1.0};
constexpr Curva curvaDoDialogo{0.215, 0.61, 0.355, 1.0};
constexpr Curva curvaDoDialogoAoSair{0.42, 0.0, 1.0, 1.0};

}  // namespace narvo::ui_kit
