#pragma once
// The history loads and the 700 ms wait of MyListHistory as the tests read them: test support,
// outside the product class.
#include <cstddef>

#include "app/browse/my_list_history.hpp"

namespace narvo::browse::test {

struct MyListHistoryTestAccess {
  static std::size_t reloads(const MyListHistory& h) { return h.recargas_; }
  static bool waiting(const MyListHistory& h) { return h.espera_.isActive(); }
};

}  // namespace narvo::browse::test
