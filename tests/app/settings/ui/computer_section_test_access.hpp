#pragma once
// What the tests read of ComputerSection: test support, outside the product class.
#include "app/settings/ui/computer_section.hpp"

namespace narvo::settings::test {

struct ComputerSectionTestAccess {
  static bool autostartSupported(const ComputerSection& t) { return t.autostartSupported_; }
  static bool autostartEnabled(const ComputerSection& t) { return t.autostartEnabled_; }
};

}  // namespace narvo::settings::test
