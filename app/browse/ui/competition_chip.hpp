#pragma once
// A competition's chip on the sports agenda page: its logo, name and game count. Main thread.
#include <gtkmm/box.h>

#include <cstdint>
#include <functional>

#include "app/browse/regras_da_agenda.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::browse {

class CompetitionChip : public ui_kit::AreaInterativaDesktop {
 public:
  CompetitionChip(const CompetitionEntry& entrada, bool selecionado, std::function<void()> aoTocar);
  std::int64_t leagueId() const { return leagueId_; }
  bool selected() const { return selecionado_; }

 private:
  std::int64_t leagueId_;
  bool selecionado_;
  Gtk::Box pilula_{Gtk::ORIENTATION_HORIZONTAL};
};

}  // namespace narvo::browse
