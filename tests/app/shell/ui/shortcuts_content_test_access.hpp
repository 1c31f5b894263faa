#pragma once
// What the tests read of ShortcutsContent: test support, outside the product class.
#include "app/shell/ui/shortcuts_content.hpp"

namespace narvo::shell::test {

struct ShortcutsContentTestAccess {
  static bool twoColumns(const ShortcutsContent& t) { return t.twoColumns_; }
  // The group titles (as shown, in upper case) of a column, top to bottom; column 1 is empty
  // in the one-column layout.
  static std::vector<std::string> columnTitles(const ShortcutsContent& t, int column) { return t.columnTitles(column); }
  // Every combination's text as laid out ("Ctrl+K", "0–9"), row by row, for one group.
  static std::vector<std::vector<std::string>> groupCombos(const ShortcutsContent& t, std::size_t grupo) { return t.combos_.at(grupo); }
};

}  // namespace narvo::shell::test
