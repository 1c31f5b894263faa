#pragma once
// The language tab: a tile per language the interface speaks, in a grid. Main thread only.
#include <gtkmm/grid.h>

#include <memory>
#include <vector>

#include "app/settings/ui/rebuildable_section.hpp"

namespace narvo::core {
class SettingsProvider;
}

namespace narvo::settings {

class TileDeIdioma;

// The grid of the language tab's tiles: one or two columns, by the width it is given. Main
// thread only.
class GradeDeIdiomas : public Gtk::Grid {
 public:
  explicit GradeDeIdiomas(std::vector<TileDeIdioma*> tiles);
  ~GradeDeIdiomas() override;
  int colunas() const { return colunas_; }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  void dispor(int colunas);
  std::vector<TileDeIdioma*> tiles_;
  int colunas_ = 0;
  sigc::connection pendente_;
};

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
