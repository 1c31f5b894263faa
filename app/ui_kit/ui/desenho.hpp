#pragma once
// Small Cairo helpers shared by the hand-drawn widgets.
#include <cairomm/context.h>

#include "app/ui_kit/cores.hpp"

namespace narvo::ui_kit {

// Adds a rounded rectangle as a new sub-path; the radius is capped at half the shorter side.
void caminhoArredondado(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r);

// The colour at opacity `alfa` (its own alpha is ignored).
void definirCor(const Cairo::RefPtr<Cairo::Context>& cr, const Cor& cor, double alfa);

}  // namespace narvo::ui_kit
