#pragma once
// Reading libmpv's files ahead of its load. The load holds the program loader's lock for its
// whole length, so it cannot run beside the window's start (mpv_library.hpp); reading the files
// loads nothing and takes no lock. Queued at the lowest disk priority once the window is on
// screen (earlier, they slowed the window's own cold reads), a cold start's reads of libmpv's
// libraries run while the splash is drawn, and the load that follows finds them in the page
// cache.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace narvo::plugins {

// The shared libraries a library needs, itself first, each once: its ELF "NEEDED" entries
// followed to files in its own search folders (run path), the folders of /etc/ld.so.conf and the loader's
// defaults. Names not found are left out. Any thread.
std::vector<std::filesystem::path> libraryFilesOf(const std::filesystem::path& library);

// The file a library name (a soname) resolves to in those folders, or empty.
std::filesystem::path findLibrary(const std::string& name);

struct FileRange {
  std::filesystem::path file;
  off_t offset = 0;
  off_t length = 0;
};

// What the loader reads of a library and those it needs: the head of each file (the headers and
// the symbol and relocation tables) and its writable segments (the relocations write to them).
// The code is left to be read as it runs.
inline constexpr off_t kLoaderHead = 1 << 20;
std::vector<FileRange> loaderReadsOf(const std::filesystem::path& library);

// Queues the reads of the ranges into the page cache and returns at once (the kernel's
// read-ahead); returns the bytes asked for. Missing files are passed over.
std::size_t readIntoPageCache(const std::vector<FileRange>& ranges);

// Once per process: a thread at idle disk priority that queues the loader's reads of libmpv and
// the libraries it needs. Returns at once.
void prefetchMpvLibrary();

}  // namespace narvo::plugins
