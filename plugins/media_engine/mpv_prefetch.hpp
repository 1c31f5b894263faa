#pragma once
// Reading libmpv's files ahead of its load. The load holds the program loader's lock for its
// whole length, so it cannot run beside the window's start (mpv_library.hpp); reading the files
// loads nothing and takes no lock. On a thread at the lowest disk priority from the program's
// first moment, a cold start's reads of libmpv's libraries fill the time the disk would idle,
// and the load that follows finds most of them in the page cache.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace narvo::plugins {

// The shared libraries a library needs, itself first, each once: its ELF "NEEDED" entries
// followed to files in its own folder, the folders of /etc/ld.so.conf and the loader's
// defaults. Names not found are left out. Any thread.
std::vector<std::filesystem::path> libraryFilesOf(const std::filesystem::path& library);

// The file a library name (a soname) resolves to in those folders, or empty.
std::filesystem::path findLibrary(const std::string& name);

// Reads the files into the page cache; returns their bytes.
std::size_t readIntoPageCache(const std::vector<std::filesystem::path>& files);

// Once per process: a thread at idle disk priority that reads libmpv and the libraries it needs
// into the page cache. Returns at once.
void prefetchMpvLibrary();

}  // namespace narvo::plugins
