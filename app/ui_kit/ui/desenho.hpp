#pragma once
// Small Cairo helpers shared by the hand-drawn widgets.
#include <cairomm/context.h>

#include "app/ui_kit/cores.hpp"

namespace narvo::ui_kit {

// Adds a rounded rectangle as a new sub-path; the radius is capped at half the shorter side.
void caminhoArredondado(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r);

// The colour at opacity `alfa` (its own alpha is ignored).
void definirCor(const Cairo::RefPtr<Cairo::Context>& cr, const Cor& cor, double alfa);

// A stop of the colour with its own alpha.
void paradaDeCor(const Cairo::RefPtr<Cairo::LinearGradient>& g, double posicao, const Cor& cor);

// From the top-left corner (`de`) to the bottom-right (`ate`) of a w x h box; both ends opaque.
Cairo::RefPtr<Cairo::LinearGradient> gradienteDiagonal(double w, double h, const Cor& de, const Cor& ate);

}  // namespace narvo::ui_kit
