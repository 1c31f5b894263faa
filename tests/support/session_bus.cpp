#include "tests/support/session_bus.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/support/main_loop.hpp"

namespace narvo::test {

PrivateSessionBus::PrivateSessionBus() {
  namespace fs = std::filesystem;
  const fs::path socket = dir_.path() / "bus";
  const fs::path config = dir_.path() / "session.conf";
  writeFile(config,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=" + socket.string() + "</listen>\n"
            "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"dbus-daemon", "--nofork", "--config-file=" + config.string()});
  EXPECT_TRUE(runMainLoopUntil([&] { return fs::exists(socket) || !daemon_->running(); }));
  EXPECT_TRUE(daemon_->running()) << daemon_->stderrText();
  address_ = "unix:path=" + socket.string();
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

}  // namespace narvo::test
