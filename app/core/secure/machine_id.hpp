#pragma once
// The operating system's machine id: the stable name of this installation.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace narvo::core {

std::vector<std::filesystem::path> defaultMachineIdPaths();  // /etc/machine-id, /var/lib/dbus/machine-id

// The first file among paths whose trimmed, lower-cased text is 32 hexadecimal digits and not
// all zeros; nullopt when none is. Unreadable files are skipped. Any thread.
std::optional<std::string> readMachineId(const std::vector<std::filesystem::path>& paths = defaultMachineIdPaths());

}  // namespace narvo::core
