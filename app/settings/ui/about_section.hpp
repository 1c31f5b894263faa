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
  AboutSection(std::shared_ptr<core::AtualizacaoDoApp> atualizacao, std::shared_ptr<shell::AcoesDesktop> acoes);
  const std::optional<std::string>& versao() const { return versao_; }

 private:
  void construir() override;
  std::shared_ptr<core::AtualizacaoDoApp> atualizacao_;
  std::shared_ptr<shell::AcoesDesktop> acoes_;
  std::optional<std::string> versao_;
};

}  // namespace narvo::settings
