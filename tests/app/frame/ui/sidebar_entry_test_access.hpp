#pragma once
// What the tests read of SidebarEntry: test support, outside the product class.
#include "app/frame/ui/sidebar_entry.hpp"

namespace narvo::frame::test {

struct SidebarEntryTestAccess {
  // The section's localized name the entry shows.
  static const std::string& label(const SidebarEntry& t) { return t.label_; }
  static bool selected(const SidebarEntry& t) { return t.selected_; }
  static bool showsLabel(const SidebarEntry& t) { return t.showsLabel(); }
};

}  // namespace narvo::frame::test
