#pragma once
// What the tests read of ProfileAvatar: test support, outside the product class.
#include "app/settings/ui/profile_avatar.hpp"

namespace narvo::settings::test {

struct ProfileAvatarTestAccess {
  static std::int64_t index(const ProfileAvatar& t) { return t.index_; }
  static bool hasImage(const ProfileAvatar& t) { return static_cast<bool>(t.image_); }
  static const std::optional<std::vector<std::uint32_t>>& gradient(const ProfileAvatar& t) { return t.gradient_; }
};

}  // namespace narvo::settings::test
