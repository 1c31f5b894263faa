#pragma once
// The account tab: the signed-in user's card, the e-mail confirmation while it is pending and
// signing out. Main thread only.
#include <memory>

#include "app/settings/ui/rebuildable_section.hpp"

namespace narvo::account {
class AuthProvider;
}
namespace narvo::shell {
class AcoesDesktop;
}

namespace narvo::settings {

// Account tab.
class AccountSection : public RebuildableSection {
 public:
  AccountSection(std::shared_ptr<account::AuthProvider> auth, std::shared_ptr<shell::AcoesDesktop> acoes);

 private:
  void build() override;
  std::shared_ptr<account::AuthProvider> auth_;
  std::shared_ptr<shell::AcoesDesktop> acoes_;
};

// The tab's section over the app-wide objects of `contexto`'s scope.
std::unique_ptr<Gtk::Widget> buildAccountSection(Gtk::Widget& contexto);

}  // namespace narvo::settings
