#pragma once
// The account page the gate shows to a signed-in user for now. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>

#include "app/account/auth_provider.hpp"

namespace narvo::account {

// The signed-in view until the main shell joins: the user's e-mail and a sign-out button
// ("conta_email", "conta_sair").
class PaginaDaConta : public Gtk::Box {
 public:
  PaginaDaConta();
  Gtk::Label& email() { return email_; }

 private:
  std::shared_ptr<AuthProvider> auth_;
  Gtk::Label email_;
  bool saindo_ = false;
};

}  // namespace narvo::account
