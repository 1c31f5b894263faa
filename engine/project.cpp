/*
 * Finds the bundle root by resolving the /proc/self/exe link and dropping the file name, with an
 * empty path as the signal to fall back.
 */
#include "engine/project.hpp"

#include <system_error>

namespace narvo::engine {

Project::Project(std::filesystem::path bundleDirectory) : bundle_(std::move(bundleDirectory)) {}

std::filesystem::path executableDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

Project Project::defaultLayout() {
  auto dir = executableDirectory();
  return Project(dir.empty() ? std::filesystem::current_path() : dir);
}

}  // namespace narvo::engine
