#pragma once
// What the tests read of CapaDosDetalhes: test support, outside the product class.
#include "app/ui_kit/ui/capa_dos_detalhes.hpp"

namespace narvo::ui_kit::test {

struct CapaDosDetalhesTestAccess {
  // The bar's value, nullopt while no bar is shown.
  static std::optional<double> barValue(const CapaDosDetalhes& t) { return t.barra_; }
};

}  // namespace narvo::ui_kit::test
