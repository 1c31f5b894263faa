#pragma once
// How many requests a page list answered on the pool, as the tests count them: test support, outside the product class.
#include <cstddef>

#include "app/browse/lista_da_pagina.hpp"

namespace narvo::browse::test {

struct ListaDaPaginaTestAccess {
  // Requests answered on the pool so far.
  static std::size_t poolJobs(const ListaDaPagina& l) { return l.noPool_; }
};

}  // namespace narvo::browse::test
