#pragma once
// The main shell's top bar: sidebar, back and forward buttons, the search field, the reload
// control and the account button. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <string>

#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/regras_de_toque.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::catalogue {
class XtreamProvider;
}
namespace narvo::settings {
class ProfileAvatar;
}

namespace narvo::frame {

namespace test {
struct BotaoDaContaTestAccess;
}

// The top bar's account button: the active account's avatar (and, when wide, its name and an
// arrow); opens the account menu.
class BotaoDaConta : public ui_kit::AreaInterativaDesktop {
  // The tests reach its state through it.
  friend struct test::BotaoDaContaTestAccess;

 public:
  BotaoDaConta(std::shared_ptr<catalogue::XtreamProvider> provedor, std::function<void(ui_kit::Ponto)> abrirMenu);
  void definirLargura(double larguraLogica);
  std::string nome() const { return nome_.get_text(); }
  settings::ProfileAvatar& avatar() { return *avatar_; }
  // The menu's anchor: 6 px below the bottom-right corner, in window coordinates.
  ui_kit::Ponto ancoraDoMenu();

 private:
  void atualizar();
  std::shared_ptr<catalogue::XtreamProvider> provedor_;
  bool largo_ = true;
  Gtk::Box linha_;
  settings::ProfileAvatar* avatar_ = nullptr;
  Gtk::Label nome_;
  Gtk::Label* seta_ = nullptr;
  ui_kit::NotifierConnection ligacao_;
};

}  // namespace narvo::frame

namespace narvo::catalogue_data {
class AtualizacaoDeConteudo;
}

namespace narvo::frame {

// The top bar's reload button, or a small spinner while a catalogue refresh runs.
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

namespace narvo::shell {
class PreferenciasDesktop;
}

namespace narvo::frame {

// The top bar's search field. Not a text field: a click opens the search palette.
class CampoDeBuscaDesktop : public ui_kit::AreaInterativaDesktop {
 public:
  explicit CampoDeBuscaDesktop(shell::NavegacaoDesktop& navegacao);

 protected:
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;

 private:
  Gtk::Box caixa_;
};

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
