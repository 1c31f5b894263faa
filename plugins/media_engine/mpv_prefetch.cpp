#include "plugins/media_engine/mpv_prefetch.hpp"

#include <elf.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace narvo::plugins {

namespace fs = std::filesystem;

namespace {

bool readAt(int fd, void* into, std::size_t size, off_t offset) {
  return ::pread(fd, into, size, offset) == static_cast<ssize_t>(size);
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The "NEEDED" names of a 64-bit ELF file; nullopt when it is none.
std::optional<std::vector<std::string>> neededNames(const fs::path& file) {
  const Descriptor d{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (d.fd < 0) return std::nullopt;
  Elf64_Ehdr header{};
  if (!readAt(d.fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > 256)
    return std::nullopt;
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!readAt(d.fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), static_cast<off_t>(header.e_phoff)))
    return std::nullopt;
  std::vector<std::string> names;
  const Elf64_Phdr* dynamic = nullptr;
  for (const auto& s : segments)
    if (s.p_type == PT_DYNAMIC) dynamic = &s;
  if (!dynamic || dynamic->p_filesz > (1u << 20)) return names;
  std::vector<Elf64_Dyn> entries(dynamic->p_filesz / sizeof(Elf64_Dyn));
  if (!readAt(d.fd, entries.data(), entries.size() * sizeof(Elf64_Dyn), static_cast<off_t>(dynamic->p_offset)))
    return std::nullopt;
  Elf64_Addr table = 0;
  Elf64_Xword tableSize = 0;
  std::vector<Elf64_Xword> needed;
  for (const auto& e : entries) {
    if (e.d_tag == DT_NULL) break;
    if (e.d_tag == DT_NEEDED) needed.push_back(e.d_un.d_val);
    if (e.d_tag == DT_STRTAB) table = e.d_un.d_ptr;
    if (e.d_tag == DT_STRSZ) tableSize = e.d_un.d_val;
  }
  // The string table is named by its address once loaded: the segment holding that address
  // gives its place in the file.
  std::optional<off_t> tableOffset;
  for (const auto& s : segments)
    if (s.p_type == PT_LOAD && table >= s.p_vaddr && table < s.p_vaddr + s.p_filesz)
      tableOffset = static_cast<off_t>(table - s.p_vaddr + s.p_offset);
  if (!tableOffset || tableSize == 0 || tableSize > (16u << 20)) return names;
  std::string strings(tableSize, '\0');
  if (!readAt(d.fd, strings.data(), strings.size(), *tableOffset)) return names;
  for (Elf64_Xword at : needed)
    if (at < strings.size()) names.emplace_back(strings.c_str() + at);
  return names;
}

// The folders an ld.so.conf-style file names, its "include" lines followed.
void confFolders(const fs::path& file, std::vector<fs::path>& into, int depth = 0) {
  std::ifstream in(file);
  for (std::string line; depth < 4 && std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    const auto begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos) continue;
    line = line.substr(begin, line.find_last_not_of(" \t\r") - begin + 1);
    if (line.rfind("include", 0) == 0 && line.size() > 8) {
      std::string pattern = line.substr(line.find_first_not_of(" \t", 7));
      if (pattern[0] != '/') pattern = (file.parent_path() / pattern).string();
      glob_t found{};
      if (::glob(pattern.c_str(), 0, nullptr, &found) == 0)
        for (std::size_t i = 0; i < found.gl_pathc; ++i) confFolders(found.gl_pathv[i], into, depth + 1);
      ::globfree(&found);
    } else if (line[0] == '/') {
      into.emplace_back(line);
    }
  }
}

const std::vector<fs::path>& searchFolders() {
  static const std::vector<fs::path> folders = [] {
    std::vector<fs::path> f;
    confFolders("/etc/ld.so.conf", f);
    for (const char* fallback : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64", "/lib", "/usr/lib"})
      f.emplace_back(fallback);
    return f;
  }();
  return folders;
}

fs::path findBesides(const std::string& name, const fs::path& folder) {
  std::error_code ec;
  if (name.find('/') != std::string::npos) return fs::is_regular_file(name, ec) ? fs::path(name) : fs::path();
  if (!folder.empty() && fs::is_regular_file(folder / name, ec)) return folder / name;
  for (const auto& f : searchFolders())
    if (fs::is_regular_file(f / name, ec)) return f / name;
  return {};
}

}  // namespace

fs::path findLibrary(const std::string& name) { return findBesides(name, {}); }

std::vector<fs::path> libraryFilesOf(const fs::path& library) {
  std::vector<fs::path> files;
  std::set<fs::path> seen;
  std::set<std::string> names;
  std::deque<fs::path> pending{library};
  std::error_code ec;
  while (!pending.empty()) {
    const fs::path file = fs::canonical(pending.front(), ec);
    pending.pop_front();
    if (ec || !seen.insert(file).second) continue;
    auto needed = neededNames(file);
    if (!needed) continue;
    files.push_back(file);
    for (const auto& name : *needed) {
      if (!names.insert(name).second) continue;
      if (fs::path found = findBesides(name, file.parent_path()); !found.empty()) pending.push_back(found);
    }
  }
  return files;
}

std::size_t readIntoPageCache(const std::vector<fs::path>& files) {
  std::size_t bytes = 0;
  for (const auto& f : files) {
    const Descriptor d{::open(f.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    if (d.fd < 0 || ::fstat(d.fd, &st) != 0 || st.st_size <= 0) continue;
    ::readahead(d.fd, 0, static_cast<std::size_t>(st.st_size));
    bytes += static_cast<std::size_t>(st.st_size);
  }
  return bytes;
}

void prefetchMpvLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::thread([] {
      // Idle class: the start-up's own reads always go first.
      constexpr int kWhoThisThread = 1, kIdleClass = 3, kClassShift = 13;
      ::syscall(SYS_ioprio_set, kWhoThisThread, 0, kIdleClass << kClassShift);
      const fs::path library = findLibrary(NARVO_MPV_SONAME);
      if (!library.empty()) readIntoPageCache(libraryFilesOf(library));
    }).detach();
  });
}

}  // namespace narvo::plugins
