#pragma once
// What the tests read of GuideSection: test support, outside the product class.
#include "app/settings/ui/guide_section.hpp"

namespace narvo::settings::test {

struct GuideSectionTestAccess {
  static Glib::RefPtr<Gtk::EntryBuffer> field(const GuideSection& t) { return t.campo_; }
};

}  // namespace narvo::settings::test
