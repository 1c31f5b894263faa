#pragma once
// The blocked-account banner. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "app/core/errors/blocked_account_info.hpp"

namespace narvo::account {

// The banner of a blocked account, named "aviso_de_bloqueio".
class AvisoDeContaBloqueada : public Gtk::Box {
 public:
  explicit AvisoDeContaBloqueada(const core::BlockedAccountInfo& bloqueio);
  Gtk::Label& texto() { return texto_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::Label texto_;
};

}  // namespace narvo::account
