#pragma once
// A temporary folder with HOME and the XDG variables pointed inside; all restored on exit.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <cstddef>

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

// While it lives, no file of this process may grow past `bytes`: a write beyond fails with
// EFBIG, as on a full disk (SIGXFSZ is ignored meanwhile). The previous limit comes back after.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long long previousSoft_ = 0;
  unsigned long long previousHard_ = 0;
  void (*previousHandler_)(int) = nullptr;
};

// The permission bits of a file or folder, e.g. 0600.
unsigned modeOf(const std::filesystem::path& path);

// Sets a file's access and modification times, for tests of age rules; false on failure.
bool setFileTime(const std::filesystem::path& path, std::chrono::system_clock::time_point when);

// Writes text to a file, creating parent folders.
void writeFile(const std::filesystem::path& path, const std::string& text);
std::string readFile(const std::filesystem::path& path);

}  // namespace narvo::test
