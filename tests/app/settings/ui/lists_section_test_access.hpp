#pragma once
// What the tests read of ListsSection: test support, outside the product class.
#include "app/settings/ui/lists_section.hpp"

namespace narvo::settings::test {

struct ListsSectionTestAccess {
  static std::vector<SourceCard*> cards(const ListsSection& t) { return t.cartoes(); }
  static SettingsRow* addRow(const ListsSection& t) { return t.adicionar_; }
};

}  // namespace narvo::settings::test
