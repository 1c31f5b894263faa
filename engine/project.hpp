#pragma once
// Where the bundle keeps its assets and the application library, and the entry arguments.
#include <filesystem>
#include <string>
#include <vector>

namespace narvo::engine {

inline constexpr const char* kAssetFolder = "app_assets";
inline constexpr const char* kApplicationLibrary = "libnarvo_app.so";

// Bundle layout:  <bundle>/<program>
//                 <bundle>/lib/libnarvo_app.so
//                 <bundle>/data/app_assets/...
class Project {
 public:
  explicit Project(std::filesystem::path bundleDirectory);
  // The bundle of the running executable ("/proc/self/exe"); the current folder if unreadable.
  static Project defaultLayout();

  const std::filesystem::path& bundleDirectory() const { return bundle_; }
  std::filesystem::path assetsDirectory() const { return bundle_ / "data" / kAssetFolder; }
  std::filesystem::path applicationLibraryPath() const { return bundle_ / "lib" / kApplicationLibrary; }

  void setEntrypointArguments(std::vector<std::string> args) { args_ = std::move(args); }
  const std::vector<std::string>& entrypointArguments() const { return args_; }

 private:
  std::filesystem::path bundle_;
  std::vector<std::string> args_;
};

// Directory of the running executable, or empty when /proc/self/exe cannot be read.
std::filesystem::path executableDirectory();

}  // namespace narvo::engine
