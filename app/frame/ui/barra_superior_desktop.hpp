#pragma once
// The main shell's top bar: sidebar, back and forward buttons, the search field, the reload
// control and the account button. Main thread only.
#include <gtkmm/box.h>

#include <memory>

#include "app/frame/ui/botao_da_conta.hpp"
#include "app/frame/ui/botao_de_recarregar.hpp"
#include "app/frame/ui/campo_de_busca_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::shell {
class PreferenciasDesktop;
}

namespace narvo::frame {

namespace test {
struct BarraSuperiorDesktopTestAccess;
}

class BarraSuperiorDesktop : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::BarraSuperiorDesktopTestAccess;

 public:
  BarraSuperiorDesktop(shell::NavegacaoDesktop& navegacao, std::shared_ptr<shell::PreferenciasDesktop> preferencias,
                       std::unique_ptr<BotaoDeRecarregar> recarregar, std::unique_ptr<BotaoDaConta> conta);
  void definirLargura(double larguraLogica);
  ui_kit::BotaoDeIconeDesktop& botaoDeVoltar() { return voltar_; }
  ui_kit::BotaoDeIconeDesktop& botaoDeAvancar() { return avancar_; }
  CampoDeBuscaDesktop& campoDeBusca() { return busca_; }
  BotaoDeRecarregar& recarregar() { return *recarregar_; }
  BotaoDaConta& conta() { return *conta_; }

 private:
  void atualizar();
  shell::NavegacaoDesktop& navegacao_;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias_;
  double largura_ = 0;
  ui_kit::BotaoDeIconeDesktop lateral_;
  ui_kit::BotaoDeIconeDesktop voltar_;
  ui_kit::BotaoDeIconeDesktop avancar_;
  Gtk::Box areaDaBusca_;
  CampoDeBuscaDesktop busca_;
  std::unique_ptr<BotaoDeRecarregar> recarregar_;
  std::unique_ptr<BotaoDaConta> conta_;
  ui_kit::NotifierConnection ligacaoDaNavegacao_, ligacaoDasPreferencias_;
};

}  // namespace narvo::frame
