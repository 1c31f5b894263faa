#pragma once
// The language tab: a tile per language the interface speaks, in a grid. Main thread only.
#include <memory>

#include "app/settings/ui/rebuildable_section.hpp"

namespace narvo::core {
class SettingsProvider;
}

namespace narvo::settings {

class GradeDeIdiomas;

// Language tab.
class LanguageSection : public RebuildableSection {
 public:
  explicit LanguageSection(std::shared_ptr<core::SettingsProvider> ajustes);
  GradeDeIdiomas* grade() const { return grade_; }

 private:
  void construir() override;
  std::shared_ptr<core::SettingsProvider> ajustes_;
  GradeDeIdiomas* grade_ = nullptr;
};

}  // namespace narvo::settings
