#pragma once
// The main shell's account button in the top bar. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

#include "app/ui_kit/regras_de_toque.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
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

// The active account's avatar (and, when wide, its name and an arrow); opens the account menu.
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
