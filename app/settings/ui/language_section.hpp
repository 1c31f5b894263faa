#pragma once
// The language tab: a tile per language the interface speaks, in a grid. Main thread only.
#include <memory>

#include "app/settings/ui/rebuildable_section.hpp"

namespace narvo::core {
class SettingsProvider;
}

namespace narvo::settings {

class GradeDeIdiomas;

namespace test {
struct LanguageSectionTestAccess;
}

// Language tab.
class LanguageSection : public RebuildableSection {
  // The tests reach its state through it.
  friend struct test::LanguageSectionTestAccess;

 public:
  explicit LanguageSection(std::shared_ptr<core::SettingsProvider> settings);

 private:
  void build() override;
  std::shared_ptr<core::SettingsProvider> settings_;
  GradeDeIdiomas* grid_ = nullptr;
};

// The tab's section over the app-wide objects of `contexto`'s scope.
std::unique_ptr<Gtk::Widget> buildLanguageSection(Gtk::Widget& contexto);

}  // namespace narvo::settings
