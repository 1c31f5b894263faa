#pragma once
// What the tests read of ProfileAvatar: test support, outside the product class.
#include "app/settings/ui/profile_avatar.hpp"

namespace narvo::settings::test {

struct ProfileAvatarTestAccess {
  static bool hasImage(const ProfileAvatar& t) { return static_cast<bool>(t.imagem_); }
  static const std::optional<std::vector<std::uint32_t>>& gradient(const ProfileAvatar& t) { return t.gradiente_; }
};

}  // namespace narvo::settings::test
