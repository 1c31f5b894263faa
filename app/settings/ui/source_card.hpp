#pragma once
// A source's card in the lists tab: its avatar, name, the active chip, the details line, a switch
// button that returns to the profile picker and an edit button. Main thread only.
#include <functional>
#include <string>

#include "app/catalogue/xtream_account.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::settings {

struct SourceCardOptions {
  bool isActive = false;
  std::function<void()> onEdit;
  std::function<void()> onSwitch;
};

namespace test {
struct SourceCardTestAccess;
}

// A click edits the source; the switch button (not on the active one) runs onSwitch.
class SourceCard : public ui_kit::AreaInterativaDesktop {
  // The tests reach its state through it.
  friend struct test::SourceCardTestAccess;

 public:
  SourceCard(catalogue::XtreamAccount account, SourceCardOptions options);

 private:
  catalogue::XtreamAccount account_;
  std::string details_;
  bool expired_ = false;
  ui_kit::AreaInterativaDesktop* switchButton_ = nullptr;
};

}  // namespace narvo::settings
