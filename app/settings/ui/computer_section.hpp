#pragma once
// The computer tab: starting with the system, the exit question, the window size, the shortcuts,
// the image cache and the data folder. Main thread only.
#include <memory>

#include "app/core/async/task.hpp"
#include "app/settings/ui/rebuildable_section.hpp"

namespace narvo::shell {
class AcoesDesktop;
class JanelaDesktop;
class PreferenciasDesktop;
}

namespace narvo::settings {

namespace test {
struct ComputerSectionTestAccess;
}

// Computer tab.
class ComputerSection : public RebuildableSection {
  // The tests reach its state through it.
  friend struct test::ComputerSectionTestAccess;

 public:
  ComputerSection(std::shared_ptr<shell::PreferenciasDesktop> desktop, std::shared_ptr<shell::AcoesDesktop> acoes,
                  shell::JanelaDesktop* janela);
  core::Task<void> loadAutostartState();
  core::Task<void> toggleAutostart(bool ligar);
  core::Task<void> clearCache();

 private:
  void build() override;
  std::shared_ptr<shell::PreferenciasDesktop> desktop_;
  std::shared_ptr<shell::AcoesDesktop> acoes_;
  shell::JanelaDesktop* janela_;
  bool autostartSupported_ = false;
  bool autostartEnabled_ = false;
};

// The tab's section over the app-wide objects of `contexto`'s scope.
std::unique_ptr<Gtk::Widget> buildComputerSection(Gtk::Widget& contexto);

}  // namespace narvo::settings
