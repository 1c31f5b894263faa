#pragma once
// What the tests read of PaginasDasSecoes: test support, outside the product class.
#include "app/frame/ui/paginas_das_secoes.hpp"

namespace narvo::frame::test {

struct PaginasDasSecoesTestAccess {
  static int builtCount(const PaginasDasSecoes& t) { return static_cast<int>(t.paginas_.size()); }
};

}  // namespace narvo::frame::test
