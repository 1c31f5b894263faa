#pragma once
// What the tests read of LanguageSection: test support, outside the product class.
#include "app/settings/ui/language_section.hpp"

namespace narvo::settings::test {

struct LanguageSectionTestAccess {
  static GradeDeIdiomas* grid(const LanguageSection& t) { return t.grid_; }
};

}  // namespace narvo::settings::test
