#pragma once
// The secure store's decided back end, as the tests read it: test support, outside the product
// class.
#include <optional>

#include "app/core/secure/linux_secure_storage.hpp"

namespace narvo::core::test {

struct LinuxSecureStorageTestAccess {
  // nullopt while undecided, true for the keyring.
  static std::optional<bool> usesKeyring(const LinuxSecureStorage& s) { return s.usesKeyring(); }
};

}  // namespace narvo::core::test
