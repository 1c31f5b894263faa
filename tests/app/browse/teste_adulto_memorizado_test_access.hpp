#pragma once
// How many adult tests the memo ran, as the tests and the benchmark count them: test support, outside the product class.
#include <cstddef>

#include "app/browse/teste_adulto_memorizado.hpp"

namespace narvo::browse::test {

struct TesteAdultoMemorizadoTestAccess {
  static std::size_t checksMade(const TesteAdultoMemorizado& t) { return t.testes_; }
};

}  // namespace narvo::browse::test
