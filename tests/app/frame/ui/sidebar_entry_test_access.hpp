#pragma once
// What the tests read of SidebarEntry: test support, outside the product class.
#include "app/frame/ui/sidebar_entry.hpp"

namespace narvo::frame::test {

struct SidebarEntryTestAccess {
  static bool selected(const SidebarEntry& t) { return t.selected_; }
  static bool showsLabel(const SidebarEntry& t) { return t.showsLabel(); }
};

}  // namespace narvo::frame::test
