#pragma once
// What the tests read of IndicadorDeBuffer: test support, outside the product class.
#include "app/ui_kit/ui/indicador_de_buffer.hpp"

namespace narvo::ui_kit::test {

struct IndicadorDeBufferTestAccess {
  static bool spinning(const IndicadorDeBuffer& t) { return t.tique_.running(); }
};

}  // namespace narvo::ui_kit::test
