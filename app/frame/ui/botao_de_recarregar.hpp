#pragma once
// The main shell's reload control in the top bar. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/spinner.h>

#include <memory>

#include "app/shell/acoes_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"

namespace narvo::catalogue_data {
class AtualizacaoDeConteudo;
}

namespace narvo::frame {

// The reload button, or a small spinner while a catalogue refresh runs.
class BotaoDeRecarregar : public Gtk::Box {
 public:
  BotaoDeRecarregar(std::shared_ptr<catalogue_data::AtualizacaoDeConteudo> atualizacao, std::shared_ptr<shell::AcoesDesktop> acoes);
  bool atualizando() const { return atualizando_; }

 private:
  void atualizar();
  std::shared_ptr<catalogue_data::AtualizacaoDeConteudo> atualizacao_;
  std::unique_ptr<ui_kit::BotaoDeIconeDesktop> botao_;
  Gtk::Box caixaDoSpinner_;
  Gtk::Spinner spinner_;
  bool atualizando_ = false;
  ui_kit::NotifierConnection ligacao_;
};

}  // namespace narvo::frame
