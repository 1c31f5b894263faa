/*
 * Turns environment variables, the password database and user-dirs.dirs into folder paths, creates
 * folders on request and measures free disk space. The XDG bases come from baseOr, which falls
 * back to a place under homeDirectory, and the application's folders append one shared name to
 * them. The creating variants pass those paths to ensure(). Documents and downloads go through
 * userDir instead, which reads the file under the config base and has parseUserDirsEntry try it
 * line by line.
 */
#include "app/core/platform/standard_folders.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace narvo::core {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absoluteFromEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  fs::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

fs::path baseOr(const char* variable, const char* fallbackUnderHome) {
  if (auto path = absoluteFromEnv(variable)) return *path;
  return homeDirectory() / fallbackUnderHome;
}

// Like create_directories, but each folder it makes gets 0700, as the XDG rules ask; existing
// ones keep their mode.
fs::path ensure(const fs::path& folder) {
  std::vector<fs::path> missing;
  std::error_code ec;
  // Collects the missing levels, deepest first: with only /a present, /a/b/c gives /a/b/c and then
  // /a/b. The walk stops at an existing level, at the empty parent of a relative path, or at the
  // root, which is its own parent.
  for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is accepted because another thread or process may have made the folder since the
    // walk; the check after the loop settles whether it really is a folder.
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      throw fs::filesystem_error("cannot create folder", *it,
                                 std::error_code(errno, std::generic_category()));
    }
  }
  // A plain file at this path passes exists() above, leaves nothing to create and is caught only
  // here.
  if (!fs::is_directory(folder, ec)) {
    throw fs::filesystem_error("not a folder", folder,
                               ec ? ec : std::make_error_code(std::errc::not_a_directory));
  }
  return folder;
}

std::optional<std::string> readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path userDir(const char* name, const char* fallback) {
  const fs::path home = homeDirectory();
  if (auto text = readText(xdgConfigHome() / "user-dirs.dirs")) {
    if (auto dir = parseUserDirsEntry(*text, name, home)) return *dir;
  }
  return home / fallback;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The value of one line "NAME=value", or nullopt when the line is not for `name` or is invalid.
std::optional<fs::path> parseLine(std::string_view line, const std::string& name,
                                  const fs::path& home) {
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (line.compare(i, name.size(), name) != 0) return std::nullopt;
  i += name.size();
  while (i < line.size() && isBlank(line[i])) ++i;
  // Asking for '=' right after the name and blanks keeps longer names out: a search for
  // XDG_MUSIC_DIR does not accept a line starting XDG_MUSIC_DIR2=.
  if (i >= line.size() || line[i] != '=') return std::nullopt;
  ++i;
  while (i < line.size() && isBlank(line[i])) ++i;

  std::string value;
  if (i < line.size() && line[i] == '"') {
    bool closed = false;
    for (++i; i < line.size(); ++i) {
      // The escaped character is taken as it is, so \" adds a quote to the value instead of ending
      // it.
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    // A quoted value has to close on its own line. Whatever follows the closing quote is ignored.
    if (!closed) return std::nullopt;
  } else {
    // The trimming below also drops the carriage return that a file with CRLF line ends leaves on
    // each line.
    value = std::string(line.substr(i));
    while (!value.empty() && (isBlank(value.back()) || value.back() == '\r')) value.pop_back();
  }

  constexpr std::string_view homeVar = "$HOME";
  if (value.compare(0, homeVar.size(), homeVar) == 0) {
    std::string_view rest = std::string_view(value).substr(homeVar.size());
    if (rest.empty()) return home;
    if (rest.front() != '/') return std::nullopt;  // "$HOMEWORK" is not under $HOME
    // The slash must go before the join, because an absolute right-hand side makes operator/ drop
    // home. With home /home/user, "$HOME/Music" leaves "Music" and gives /home/user/Music.
    rest.remove_prefix(1);
    return rest.empty() ? home : home / rest;
  }
  if (!value.empty() && value.front() == '/') return fs::path(value);
  return std::nullopt;
}

}  // namespace

fs::path homeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested. pw_dir
  // points into buffer; the returned path copies it before buffer goes away.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return found->pw_dir;
  }
  return "/";
}

fs::path xdgDataHome() { return baseOr("XDG_DATA_HOME", ".local/share"); }
fs::path xdgConfigHome() { return baseOr("XDG_CONFIG_HOME", ".config"); }
fs::path xdgCacheHome() { return baseOr("XDG_CACHE_HOME", ".cache"); }

fs::path applicationSupportDirectory() { return xdgDataHome() / kApplicationFolderName; }
fs::path cacheDirectory() { return xdgCacheHome() / kApplicationFolderName; }
fs::path configDirectory() { return xdgConfigHome() / kApplicationFolderName; }

fs::path ensureApplicationSupportDirectory() { return ensure(applicationSupportDirectory()); }
fs::path ensureCacheDirectory() { return ensure(cacheDirectory()); }
fs::path ensureConfigDirectory() { return ensure(configDirectory()); }
fs::path ensurePrivateFolders(const fs::path& folder) { return ensure(folder); }

fs::path ensureOwnPrivateFolder(const fs::path& folder) {
  ensure(folder);
  struct stat st{};
  // The mask includes the set-id and sticky bits, so 02700 is reset to 0700 as well, while a
  // folder that already has exactly 0700 gets no chmod.
  if (::lstat(folder.c_str(), &st) == 0 && (st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    throw fs::filesystem_error("cannot make folder private", folder, std::error_code(errno, std::generic_category()));
  }
  return folder;
}

fs::path documentsDirectory() { return userDir("XDG_DOCUMENTS_DIR", "Documents"); }
fs::path downloadsDirectory() { return userDir("XDG_DOWNLOAD_DIR", "Downloads"); }

std::optional<fs::path> parseUserDirsEntry(const std::string& text, const std::string& name,
                                           const fs::path& home) {
  std::optional<fs::path> result;
  std::size_t start = 0;
  // The last line needs no newline: in "a\nb" the lines start at 0 and 2, then start becomes 4,
  // past the size of 3, and the loop ends. Text ending in a newline yields one more, empty line,
  // which parseLine rejects.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // Comments start with '#' at the beginning of the line (after blanks); parseLine rejects them
    // because they never begin with the variable's name.
    if (auto dir = parseLine(line, name, home)) result = std::move(dir);
    start = end + 1;
  }
  return result;
}

std::optional<std::uint64_t> freeBytes(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  // An absolute path lets the walk up reach the root; the parents of a relative one would run out
  // at an empty path.
  fs::path p = fs::absolute(path, ec);
  if (ec) return std::nullopt;
  for (;;) {
    if (fs::exists(p, ec)) break;
    if (p == p.parent_path()) return std::nullopt;
    p = p.parent_path();
  }
  struct statvfs st{};
  if (::statvfs(p.c_str(), &st) != 0) return std::nullopt;
  // f_bavail counts blocks of f_frsize bytes open to unprivileged users, so 1,000 blocks of 4,096
  // give 4,096,000. Widening before the multiplication avoids overflow where the fields are 32
  // bits wide.
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

}  // namespace narvo::core
