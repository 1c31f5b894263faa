#pragma once
// The shell layout: holds the catalogue-wide state of the shell (DesktopLayoutState: the
// CatalogIndex of the active account, its rebuilds and the guide timing) and offers the index
// to its child's subtree through a provider scope of its own. The child is always CascaDesktop.
// Main thread only.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/frame/desktop_layout_state.hpp"
#include "app/ui_kit/provider_scope.hpp"

namespace narvo::frame {

// The program's layout dependencies from the root scope: the catalogue provider, the settings,
// the refresh's completion counter and the guide load of an account (loadAccountGuide, then
// EpgService.refreshIfStale).
LayoutDependencies dependenciasDoLayoutPadrao();

class LayoutDesktop : public Gtk::Box {
 public:
  using ChildBuilder = std::function<std::unique_ptr<Gtk::Widget>()>;
  LayoutDesktop(std::string key, ChildBuilder child, std::optional<LayoutDependencies> deps = std::nullopt);
  ~LayoutDesktop() override;

  const std::string& key() const { return chave_; }
  DesktopLayoutState& state() { return *estado_; }
  Gtk::Widget* child() const { return filho_.get(); }

 private:
  std::string chave_;
  ui_kit::ProviderScope escopo_;
  std::unique_ptr<DesktopLayoutState> estado_;
  std::unique_ptr<Gtk::Widget> filho_;
};

}  // namespace narvo::frame
