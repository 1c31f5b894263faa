#pragma once
// What the tests read of SourceCard: test support, outside the product class.
#include "app/settings/ui/source_card.hpp"

namespace narvo::settings::test {

struct SourceCardTestAccess {
  static const catalogue::XtreamAccount& account(const SourceCard& t) { return t.account_; }
  // The details line: the address and kind, or the expired status.
  static const std::string& details(const SourceCard& t) { return t.details_; }
  static bool expired(const SourceCard& t) { return t.expired_; }
  // The switch button, absent on the active source's card.
  static ui_kit::AreaInterativaDesktop* switchButton(const SourceCard& t) { return t.switchButton_; }
};

}  // namespace narvo::settings::test
