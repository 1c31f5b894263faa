#pragma once
// The updates group of the about tab. Main thread only.
#include <memory>

#include "app/core/update/atualizacao_do_app.hpp"
#include "app/settings/regras_das_secoes.hpp"
#include "app/settings/ui/settings_group.hpp"
#include "app/settings/ui/settings_row.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::shell {
class AcoesDesktop;
}

namespace narvo::settings {

// The updates group: the row follows the update service.
class UpdateStatusRow : public SettingsGroup {
 public:
  UpdateStatusRow(std::shared_ptr<core::AtualizacaoDoApp> update, std::shared_ptr<shell::AcoesDesktop> actions);

 private:
  void build();
  std::shared_ptr<core::AtualizacaoDoApp> update_;
  std::shared_ptr<shell::AcoesDesktop> actions_;
  LinhaDeAtualizacao state_;
  std::unique_ptr<SettingsRow> row_;
  ui_kit::NotifierConnection connection_;
};

}  // namespace narvo::settings
