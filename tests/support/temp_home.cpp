/*
 * Gives tests scratch folders, a redirected home, a file size limit and small file helpers. The
 * classes make their change in the constructor and undo it in the destructor. TempHome and
 * FileSizeLimit alter state of the whole process, so overlapping instances have to end in reverse
 * order for the first values to come back.
 */
#include "tests/support/temp_home.hpp"

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace narvo::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "narvo-test.XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, hence the writable string.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TempHome::TempHome() {
  const std::map<std::string, std::filesystem::path> vars = {
      {"HOME", home()},
      {"XDG_DATA_HOME", dataHome()},
      {"XDG_CONFIG_HOME", configHome()},
      {"XDG_CACHE_HOME", cacheHome()},
      {"XDG_STATE_HOME", home() / ".local/state"},
  };
  for (const auto& [name, value] : vars) {
    const char* old = std::getenv(name.c_str());
    // Copied before setenv, which may invalidate the pointer; nullopt marks a variable that was
    // unset, so the destructor removes it rather than leaving it empty.
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    std::filesystem::create_directories(value);
    setenv(name.c_str(), value.c_str(), 1);
  }
}

TempHome::~TempHome() {
  for (const auto& [name, value] : saved_) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  // An empty file sets failbit on s here, yet str() still returns the empty text.
  s << in.rdbuf();
  return s.str();
}

FileSizeLimit::FileSizeLimit(std::size_t bytes) {
  struct rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  previousSoft_ = old.rlim_cur;
  previousHard_ = old.rlim_max;
  // Ignored before the limit drops, since the default action of SIGXFSZ ends the process; the
  // destructor undoes the two in the opposite order.
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  // The hard limit stays as it was, because an unprivileged process could not raise it again
  // afterwards.
  struct rlimit limit{static_cast<rlim_t>(bytes), old.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  struct rlimit old{static_cast<rlim_t>(previousSoft_), static_cast<rlim_t>(previousHard_)};
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previousHandler_);
}

bool setFileTime(const std::filesystem::path& path, std::chrono::system_clock::time_point when) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

unsigned modeOf(const std::filesystem::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return 0;
  // Drops the file type bits: 0100600 & 07777 gives 0600.
  return st.st_mode & 07777;
}

}  // namespace narvo::test
