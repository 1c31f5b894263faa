#pragma once
// The about tab: the version, the updates group, the legal documents and the ways to reach
// support. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "app/settings/ui/rebuildable_section.hpp"

namespace narvo::core {
class AtualizacaoDoApp;
}
namespace narvo::shell {
class AcoesDesktop;
}

namespace narvo::settings {

// About tab.
class AboutSection : public RebuildableSection {
 public:
  AboutSection(std::shared_ptr<core::AtualizacaoDoApp> update, std::shared_ptr<shell::AcoesDesktop> actions);

 private:
  void build() override;
  std::shared_ptr<core::AtualizacaoDoApp> update_;
  std::shared_ptr<shell::AcoesDesktop> actions_;
  std::optional<std::string> version_;
};

// The tab's section over the app-wide objects of `contexto`'s scope.
std::unique_ptr<Gtk::Widget> buildAboutSection(Gtk::Widget& contexto);

}  // namespace narvo::settings
