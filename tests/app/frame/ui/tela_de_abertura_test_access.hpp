#pragma once
// What the tests read of TelaDeAbertura: test support, outside the product class.
#include "app/frame/ui/tela_de_abertura.hpp"

namespace narvo::frame::test {

struct TelaDeAberturaTestAccess {
  static MolduraDaMarca& frame(TelaDeAbertura& t) { return t.moldura_; }
  static double fade(const TelaDeAbertura& t) { return t.opacidade_; }
};

}  // namespace narvo::frame::test
