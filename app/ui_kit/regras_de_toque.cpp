/*
 * Keeps one last-handled pointer id, empty until assigned, and measures straight-line distances.
 */
#include "app/ui_kit/regras_de_toque.hpp"

#include <cmath>

namespace narvo::ui_kit {

std::optional<std::int64_t>& ultimoPonteiroTratado() {
  static std::optional<std::int64_t> id;
  return id;
}

double distancia(Ponto a, Ponto b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace narvo::ui_kit
