#pragma once
// The folder channel cache's counts as the tests and the benchmark read them: test support, outside the product class.
#include <cstddef>

#include "app/browse/canais_da_pasta.hpp"

namespace narvo::browse::test {

struct CanaisDaPastaTestAccess {
  // Kept lists.
  static std::size_t kept(const CanaisDaPasta& c) { return c.guardados_.size(); }
  // Channels tested against a filter or the adult rule so far.
  static std::size_t examined(const CanaisDaPasta& c) { return c.examinados_; }
  // Channels held in kept copies (shared index vectors count nothing).
  static std::size_t keptItems(const CanaisDaPasta& c) { return c.itensGuardados_; }
};

}  // namespace narvo::browse::test
