#pragma once
// The picker's tile that adds a source. Main thread only.
#include <functional>
#include <string>

#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::settings {

class AddProfileTile : public ui_kit::AreaInterativaDesktop {
 public:
  AddProfileTile(const std::string& rotulo, std::function<void()> onTap);
};

}  // namespace narvo::settings
