#pragma once
// What the tests read of ServerLoginScreen: test support, outside the product class.
#include "app/settings/ui/server_login_screen.hpp"

namespace narvo::settings::test {

struct ServerLoginScreenTestAccess {
  static bool helpPanelVisible(const ServerLoginScreen& t) { return t.painelDeAjudaVisivel(); }
};

}  // namespace narvo::settings::test
