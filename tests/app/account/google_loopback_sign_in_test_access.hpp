#pragma once
// What the tests read of GoogleLoopbackSignIn: test support, outside the product class.
#include "app/account/google_loopback_sign_in.hpp"

namespace narvo::account::test {

struct GoogleLoopbackSignInTestAccess {
  // The bound port while the loopback server runs, else 0.
  static int serverPort(const GoogleLoopbackSignIn& t) { return t.portaDoServidor(); }
};

}  // namespace narvo::account::test
