#pragma once
// How often a card's facts were found changed, as the tests count it: test support, outside the
// product class.
#include "app/browse/ui/facts_listener.hpp"

namespace narvo::browse::test {

struct FactsListenerTestAccess {
  static int changes(const FactsListener& l) { return l.mudancas_; }
};

}  // namespace narvo::browse::test
