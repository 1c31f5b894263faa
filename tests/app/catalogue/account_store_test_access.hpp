#pragma once
// Whether the account store refuses to save, as the tests read it: test support, outside the
// product class.
#include "app/catalogue/account_store.hpp"

namespace narvo::catalogue::test {

struct AccountStoreTestAccess {
  // Set when the stored list could not be read (or its damaged text could not be kept).
  static bool savesRefused(const AccountStore& s) { return s.savesRefused(); }
};

}  // namespace narvo::catalogue::test
