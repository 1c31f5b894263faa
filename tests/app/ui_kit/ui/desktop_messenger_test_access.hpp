#pragma once
// What the tests read of DesktopMessenger: test support, outside the product class.
#include "app/ui_kit/ui/desktop_messenger.hpp"

namespace narvo::ui_kit::test {

struct DesktopMessengerTestAccess {
  // The message on screen (also while it leaves), or "" when none.
  static std::string shownMessage(const DesktopMessenger& t) { return t.visible_ ? t.message_.get_text() : ""; }
  static bool leaving(const DesktopMessenger& t) { return t.leaving_; }
  static std::size_t queued(const DesktopMessenger& t) { return t.queue_.size(); }
};

}  // namespace narvo::ui_kit::test
