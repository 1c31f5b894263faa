#pragma once
// A private D-Bus session bus with no activatable services, for tests that must not reach the
// test run's own session bus (which would start services such as gnome-keyring on demand).
#include <memory>
#include <string>

#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::test {

// Call before anything in the process opens the session bus: GIO keeps the first one.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  const std::string& address() const { return address_; }

 private:
  TempDir dir_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
};

}  // namespace narvo::test
