#pragma once
// What the tests read of EscopoDeServicos: test support, outside the product class.
#include "app/frame/ui/escopo_de_servicos.hpp"

namespace narvo::frame::test {

struct EscopoDeServicosTestAccess {
  static AplicativoDesktop& app(EscopoDeServicos& t) { return *t.aplicativo_; }
};

}  // namespace narvo::frame::test
