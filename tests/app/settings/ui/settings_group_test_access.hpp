#pragma once
// What the tests read of SettingsGroup: test support, outside the product class.
#include "app/settings/ui/settings_group.hpp"

namespace narvo::settings::test {

struct SettingsGroupTestAccess {
  static std::size_t rowCount(const SettingsGroup& t) { return t.linhas_; }
};

}  // namespace narvo::settings::test
