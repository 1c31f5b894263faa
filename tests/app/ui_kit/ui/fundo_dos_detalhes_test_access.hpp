#pragma once
// What the tests read of FundoDosDetalhes: test support, outside the product class.
#include "app/ui_kit/ui/fundo_dos_detalhes.hpp"

namespace narvo::ui_kit::test {

struct FundoDosDetalhesTestAccess {
  // Null unless the poster is used.
  static BlurredImage* blurred(FundoDosDetalhes& t) { return t.desfocada_; }
};

}  // namespace narvo::ui_kit::test
