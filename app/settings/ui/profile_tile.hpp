#pragma once
// A source's tile in the profile picker: its avatar, name and validity, the expired badge, and
// the pencil veil in the manage mode. Main thread only.
#include <functional>

#include "app/catalogue/xtream_account.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::settings {

struct ProfileTileOptions {
  bool manageMode = false;
  bool autofocus = false;
  std::function<void()> onTap;
  std::function<void(ui_kit::Ponto)> onSecondaryTap;
};

class ProfileTile : public ui_kit::AreaInterativaDesktop {
 public:
  ProfileTile(catalogue::XtreamAccount account, ProfileTileOptions options);

 private:
  catalogue::XtreamAccount account_;
};

}  // namespace narvo::settings
