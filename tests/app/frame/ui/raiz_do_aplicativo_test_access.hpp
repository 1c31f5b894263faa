#pragma once
// What the tests read of RaizDoAplicativo: test support, outside the product class.
#include "app/frame/ui/raiz_do_aplicativo.hpp"

namespace narvo::frame::test {

struct RaizDoAplicativoTestAccess {
  // The displayed error text (masked), once the start-up failed.
  static const std::string& errorText(const RaizDoAplicativo& t) { return t.textoDoErro_; }
};

}  // namespace narvo::frame::test
