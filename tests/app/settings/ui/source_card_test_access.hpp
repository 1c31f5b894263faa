#pragma once
// What the tests read of SourceCard: test support, outside the product class.
#include "app/settings/ui/source_card.hpp"

namespace narvo::settings::test {

struct SourceCardTestAccess {
  // The switch button, absent on the active source's card.
  static ui_kit::AreaInterativaDesktop* switchButton(const SourceCard& t) { return t.trocar_; }
};

}  // namespace narvo::settings::test
