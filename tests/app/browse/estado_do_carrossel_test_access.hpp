#pragma once
// Whether the carousel state is hovered and its timer runs, as the tests read them: test support, outside the product class.
#include "app/browse/estado_do_carrossel.hpp"

namespace narvo::browse::test {

struct EstadoDoCarrosselTestAccess {
  static bool hovered(const EstadoDoCarrossel& e) { return e.pairado_; }
  static bool running(const EstadoDoCarrossel& e) { return e.timer_.isActive(); }
};

}  // namespace narvo::browse::test
