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
  UpdateStatusRow(std::shared_ptr<core::AtualizacaoDoApp> atualizacao, std::shared_ptr<shell::AcoesDesktop> acoes);
  const LinhaDeAtualizacao& estado() const { return estado_; }

 private:
  void construir();
  std::shared_ptr<core::AtualizacaoDoApp> atualizacao_;
  std::shared_ptr<shell::AcoesDesktop> acoes_;
  LinhaDeAtualizacao estado_;
  std::unique_ptr<SettingsRow> linha_;
  ui_kit::NotifierConnection ligacao_;
};

}  // namespace narvo::settings
