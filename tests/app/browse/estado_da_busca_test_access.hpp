#pragma once
// The search state's selectable rows and search count as the tests read them: test support, outside the product class.
#include <cstddef>
#include <vector>

#include "app/browse/estado_da_busca.hpp"

namespace narvo::browse::test {

struct EstadoDaBuscaTestAccess {
  static const std::vector<std::size_t>& selectableRows(const EstadoDaBusca& e) { return e.selecionaveis_; }
  static int selection(const EstadoDaBusca& e) { return e.selecao_; }
  static std::size_t searchesMade(const EstadoDaBusca& e) { return e.buscasFeitas_; }
};

}  // namespace narvo::browse::test
