#pragma once
// What the tests read of SeletorDeAjuste: test support, outside the product class.
#include "app/settings/ui/seletor_de_ajuste.hpp"

namespace narvo::settings::test {

struct SeletorDeAjusteTestAccess {
  // The shown option's label: the marked one's, else the first's.
  static std::string shownLabel(const SeletorDeAjuste& t) { return t.rotuloMostrado(); }
};

}  // namespace narvo::settings::test
