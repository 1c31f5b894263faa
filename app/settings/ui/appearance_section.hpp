#pragma once
// The appearance tab: the zoom, the sidebar, the grid, the featured carousel and the order of
// each catalogue's categories. Main thread only.
#include <memory>

#include "app/core/settings/settings_provider.hpp"
#include "app/settings/ui/rebuildable_section.hpp"

namespace narvo::shell {
class PreferenciasDesktop;
}

namespace narvo::settings {

// Appearance tab.
class AppearanceSection : public RebuildableSection {
 public:
  AppearanceSection(std::shared_ptr<shell::PreferenciasDesktop> desktop, std::shared_ptr<core::SettingsProvider> ajustes);
  // Writes only when the order differs from the one read now.
  void setCategoryOrder(core::CatalogoDasCategorias catalogo, core::OrdemDasCategorias ordem);

 private:
  void build() override;
  std::shared_ptr<shell::PreferenciasDesktop> desktop_;
  std::shared_ptr<core::SettingsProvider> ajustes_;
};

// The tab's section over the app-wide objects of `contexto`'s scope.
std::unique_ptr<Gtk::Widget> buildAppearanceSection(Gtk::Widget& contexto);

}  // namespace narvo::settings
