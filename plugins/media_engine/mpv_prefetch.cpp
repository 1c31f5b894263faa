/*
 * Works out which parts of libmpv and its dependencies the program loader will read, and asks the
 * kernel to fetch them into the page cache without loading anything. A background thread resolves
 * the library name to a file, and walk() follows the dependencies breadth first by parsing each
 * ELF file. The results become byte ranges that are handed to the kernel's read-ahead. It is an
 * optimisation only: files that cannot be found, opened or parsed are passed over without a
 * message.
 */
#include "plugins/media_engine/mpv_prefetch.hpp"

#include <elf.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace narvo::plugins {

namespace fs = std::filesystem;

namespace {

// A short read counts as failure, so a truncated file is not taken for a whole one.
bool readAt(int fd, void* into, std::size_t size, off_t offset) {
  return ::pread(fd, into, size, offset) == static_cast<ssize_t>(size);
}

// Closes the file on every return path. It must not be copied, as both copies would close the same
// number.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// What one file asks for. The names are as the file spells them, not yet resolved to paths.
struct Needs {
  std::vector<std::string> names;
  std::vector<fs::path> runPath;  // its own search folders (DT_RUNPATH or DT_RPATH)
  std::vector<std::pair<off_t, off_t>> writable;  // offset and length of each writable segment
};

// What a 64-bit ELF file needs; nullopt when it is none.
std::optional<Needs> neededNames(const fs::path& file) {
  const Descriptor d{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (d.fd < 0) return std::nullopt;
  Elf64_Ehdr header{};
  // The entry size must match because the program headers are read straight into an array. The
  // limit of 256 keeps a damaged header from asking for much memory: at most 256 * 56 = 14336
  // bytes.
  if (!readAt(d.fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > 256)
    return std::nullopt;
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!readAt(d.fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), static_cast<off_t>(header.e_phoff)))
    return std::nullopt;
  Needs needs;
  std::vector<std::string>& names = needs.names;
  const Elf64_Phdr* dynamic = nullptr;
  for (const auto& s : segments) {
    if (s.p_type == PT_DYNAMIC) dynamic = &s;
    // A segment with no bytes in the file is filled with zeros in memory, so there is nothing to
    // read ahead.
    if (s.p_type == PT_LOAD && (s.p_flags & PF_W) && s.p_filesz > 0)
      needs.writable.emplace_back(static_cast<off_t>(s.p_offset), static_cast<off_t>(s.p_filesz));
  }
  // Without a dynamic section the file needs no others, but it still counts with its writable
  // segments.
  if (!dynamic || dynamic->p_filesz > (1u << 20)) return needs;
  std::vector<Elf64_Dyn> entries(dynamic->p_filesz / sizeof(Elf64_Dyn));
  if (!readAt(d.fd, entries.data(), entries.size() * sizeof(Elf64_Dyn), static_cast<off_t>(dynamic->p_offset)))
    return std::nullopt;
  Elf64_Addr table = 0;
  Elf64_Xword tableSize = 0;
  // Offsets into the string table, kept until the loop has found where that table is.
  std::vector<Elf64_Xword> needed;
  std::optional<Elf64_Xword> runPath;
  for (const auto& e : entries) {
    if (e.d_tag == DT_NULL) break;
    if (e.d_tag == DT_NEEDED) needed.push_back(e.d_un.d_val);
    // DT_RUNPATH wins in either order: it overwrites an earlier DT_RPATH, and a later DT_RPATH is
    // ignored once a path is set.
    if (e.d_tag == DT_RUNPATH || (e.d_tag == DT_RPATH && !runPath)) runPath = e.d_un.d_val;
    if (e.d_tag == DT_STRTAB) table = e.d_un.d_ptr;
    if (e.d_tag == DT_STRSZ) tableSize = e.d_un.d_val;
  }
  // The string table is named by its address once loaded: the segment holding that address
  // gives its place in the file.
  std::optional<off_t> tableOffset;
  // For example, a table at address 0x1400, in a segment loaded at 0x1000 from file offset 0x800,
  // lies at 0x1400 - 0x1000 + 0x800 = 0xC00 in the file.
  for (const auto& s : segments)
    if (s.p_type == PT_LOAD && table >= s.p_vaddr && table < s.p_vaddr + s.p_filesz)
      tableOffset = static_cast<off_t>(table - s.p_vaddr + s.p_offset);
  if (!tableOffset || tableSize == 0 || tableSize > (16u << 20)) return needs;
  std::string strings(tableSize, '\0');
  if (!readAt(d.fd, strings.data(), strings.size(), *tableOffset)) return needs;
  // Each name runs to its NUL. The check keeps the start inside the table, and the string's own
  // terminator stops a last name that has none.
  for (Elf64_Xword at : needed)
    if (at < strings.size()) names.emplace_back(strings.c_str() + at);
  if (runPath && *runPath < strings.size()) {
    std::istringstream folders(strings.c_str() + *runPath);
    // Folders are separated by colons, and $ORIGIN (7 characters) stands for the file's own
    // folder: in /opt/a/libx.so, "$ORIGIN/../lib" becomes "/opt/a/../lib". Empty entries are
    // dropped.
    for (std::string folder; std::getline(folders, folder, ':');) {
      if (const auto origin = folder.find("$ORIGIN"); origin != std::string::npos)
        folder.replace(origin, 7, file.parent_path().string());
      if (!folder.empty()) needs.runPath.emplace_back(folder);
    }
  }
  return needs;
}

// The folders an ld.so.conf-style file names, its "include" lines followed.
void confFolders(const fs::path& file, std::vector<fs::path>& into, int depth = 0) {
  std::ifstream in(file);
  // Only depths 0 to 3 are read, so a file that includes itself cannot recurse for ever. A file
  // that cannot be opened yields no lines.
  for (std::string line; depth < 4 && std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    const auto begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos) continue;
    line = line.substr(begin, line.find_last_not_of(" \t\r") - begin + 1);
    // "include", a blank and at least one more character make 9. The line's end is already
    // trimmed, so the search for the pattern below finds something.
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

// Read once per process; later changes to the configuration are not seen. The configured folders
// come before the defaults and so win when both hold a library.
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

// A name with a slash is a path and is not searched for. Otherwise the asking file's own folders
// come first, then the shared ones. Errors count as not found, since the error_code overloads do
// not throw.
fs::path findIn(const std::string& name, const std::vector<fs::path>& first) {
  std::error_code ec;
  if (name.find('/') != std::string::npos) return fs::is_regular_file(name, ec) ? fs::path(name) : fs::path();
  for (const auto& f : first)
    if (fs::is_regular_file(f / name, ec)) return f / name;
  for (const auto& f : searchFolders())
    if (fs::is_regular_file(f / name, ec)) return f / name;
  return {};
}

}  // namespace

fs::path findLibrary(const std::string& name) { return findIn(name, {}); }

namespace {

// Each file the library needs, itself first, with what it needs.
std::vector<std::pair<fs::path, Needs>> walk(const fs::path& library) {
  std::vector<std::pair<fs::path, Needs>> files;
  // names saves searching again for a name already asked for; seen holds resolved paths and
  // catches different names that link to one file. Together they also end dependency cycles. The
  // first file to ask for a name decides which run path is searched for it.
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
    for (const auto& name : needed->names) {
      if (!names.insert(name).second) continue;
      if (fs::path found = findIn(name, needed->runPath); !found.empty()) pending.push_back(found);
    }
    files.emplace_back(file, std::move(*needed));
  }
  return files;
}

}  // namespace

std::vector<fs::path> libraryFilesOf(const fs::path& library) {
  std::vector<fs::path> files;
  for (auto& [file, needs] : walk(library)) files.push_back(file);
  return files;
}

std::vector<FileRange> loaderReadsOf(const fs::path& library) {
  std::vector<FileRange> ranges;
  std::error_code ec;
  for (const auto& [file, needs] : walk(library)) {
    const auto size = static_cast<off_t>(fs::file_size(file, ec));
    if (ec) continue;
    // A file shorter than the head is taken whole: one of 300 KiB gives the range 0 to 300 KiB.
    ranges.push_back({file, 0, std::min(size, kLoaderHead)});
    // A writable segment that ends within the head (1048576 bytes) is already covered. One at
    // offset 1000000 with length 100000 ends at 1100000, so it is added whole, overlapping the
    // head a little.
    for (const auto& [offset, length] : needs.writable)
      if (offset + length > kLoaderHead) ranges.push_back({file, offset, length});
  }
  return ranges;
}

std::size_t readIntoPageCache(const std::vector<FileRange>& ranges) {
  std::size_t bytes = 0;
  for (const auto& r : ranges) {
    const Descriptor d{::open(r.file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (d.fd < 0 || r.length <= 0) continue;
    // The kernel queues at most its read-ahead window per call, and waits for none of it.
    constexpr off_t kChunk = 1 << 20;
    // A range of 2.5 MiB takes three calls, of 1, 1 and 0.5 MiB.
    for (off_t at = r.offset; at < r.offset + r.length; at += kChunk)
      ::readahead(d.fd, at, static_cast<std::size_t>(std::min(kChunk, r.offset + r.length - at)));
    bytes += static_cast<std::size_t>(r.length);
  }
  return bytes;
}

void prefetchMpvLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The priority is set inside the new thread because it applies to the calling thread; set
    // outside, it would slow the caller's own reads.
    std::thread([] {
      // Idle class: the start-up's own reads always go first.
      constexpr int kWhoThisThread = 1, kIdleClass = 3, kClassShift = 13;
      ::syscall(SYS_ioprio_set, kWhoThisThread, 0, kIdleClass << kClassShift);
      const fs::path library = findLibrary(NARVO_MPV_SONAME);
      if (!library.empty()) readIntoPageCache(loaderReadsOf(library));
    }).detach();
  });
}

}  // namespace narvo::plugins
