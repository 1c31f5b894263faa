#pragma once
// The application's standard folders, from the XDG base and user directories.
//
// Every function reads the environment at call time (nothing is cached), so they follow HOME and
// XDG_* changes; they may be called from any thread as long as nobody is changing the environment
// at the same time. Only the ensure… variants touch the disk.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace narvo::core {

// Names the application's own folders.
inline constexpr const char* kApplicationFolderName = "com.narvo.player";

// $HOME when set and non-empty, else the password database's home for this user, else "/".
std::filesystem::path homeDirectory();

// XDG base folders. A variable that is unset, empty or relative is ignored, as the XDG base
// directory rules require, in favour of the default under homeDirectory().
std::filesystem::path xdgDataHome();    // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path xdgConfigHome();  // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path xdgCacheHome();   // $XDG_CACHE_HOME or ~/.cache

// <data home>/com.narvo.player: preferences, caches that must survive, downloads' records.
std::filesystem::path applicationSupportDirectory();
// <cache home>/com.narvo.player.
std::filesystem::path cacheDirectory();
// <config home>/com.narvo.player.
std::filesystem::path configDirectory();

// The same folders, created with their parents (mode 0700 for the ones created) when missing.
// Throw std::filesystem::filesystem_error when that fails.
std::filesystem::path ensureApplicationSupportDirectory();
std::filesystem::path ensureCacheDirectory();
std::filesystem::path ensureConfigDirectory();
// Any folder the same way; returns `folder`.
std::filesystem::path ensurePrivateFolders(const std::filesystem::path& folder);
// One of the application's own folders (caches, databases): made as above, and `folder` itself
// set to 0700 even when an earlier run left it open to others. Returns `folder`.
std::filesystem::path ensureOwnPrivateFolder(const std::filesystem::path& folder);

// The user's documents and downloads folders from "<config home>/user-dirs.dirs"
// (XDG_DOCUMENTS_DIR, XDG_DOWNLOAD_DIR; "$HOME/…" or absolute), else ~/Documents and ~/Downloads.
// Not created.
std::filesystem::path documentsDirectory();
std::filesystem::path downloadsDirectory();

// Looks `name` (e.g. "XDG_MUSIC_DIR") up in user-dirs.dirs text, the last valid line winning.
// Values are double-quoted (backslash escapes the next character) or bare to the end of the line;
// only "$HOME", "$HOME/…" and absolute paths are accepted.
std::optional<std::filesystem::path> parseUserDirsEntry(const std::string& text,
                                                        const std::string& name,
                                                        const std::filesystem::path& home);

// Bytes available to this user on the file system that holds `path`, or would hold it once
// created: statvfs of the nearest existing ancestor. nullopt for an empty path or on failure.
std::optional<std::uint64_t> freeBytes(const std::filesystem::path& path);

}  // namespace narvo::core
