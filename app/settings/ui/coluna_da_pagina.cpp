/*
 * Raises a vertical box's natural width to the scaled page maximum and leaves its minimum alone.
 */
#include "app/settings/ui/coluna_da_pagina.hpp"

#include <algorithm>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"

namespace narvo::settings {

using core::scaledPx;

ColunaDaPagina::ColunaDaPagina() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}

void ColunaDaPagina::get_preferred_width_vfunc(int& minimo, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimo, natural);
  // GTK needs natural >= minimum, so children needing 900 against a scaled 820 give 900.
  natural = std::max(minimo, scaledPx(kLarguraMaximaDaPagina));
}

// Repeats the rule for GTK's height-dependent query, so both report the same natural width.
void ColunaDaPagina::get_preferred_width_for_height_vfunc(int altura, int& minimo, int& natural) const {
  Gtk::Box::get_preferred_width_for_height_vfunc(altura, minimo, natural);
  natural = std::max(minimo, scaledPx(kLarguraMaximaDaPagina));
}

}  // namespace narvo::settings
