#pragma once
// A temporary folder with HOME and the XDG variables pointed inside; all restored on exit.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace narvo::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& home() const { return dir_.path(); }
  std::filesystem::path dataHome() const { return home() / ".local/share"; }
  std::filesystem::path configHome() const { return home() / ".config"; }
  std::filesystem::path cacheHome() const { return home() / ".cache"; }

 private:
  TempDir dir_;
  std::map<std::string, std::optional<std::string>> saved_;
};

// Writes text to a file, creating parent folders.
void writeFile(const std::filesystem::path& path, const std::string& text);
std::string readFile(const std::filesystem::path& path);

}  // namespace narvo::test
