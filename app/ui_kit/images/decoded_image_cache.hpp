#pragma once
// Decoding of cached picture files with gdk-pixbuf on the CPU pool, and the in-memory cache of
// decoded pictures. Its limits (count and bytes, least recently used first out) bound only the
// pictures no widget holds any more: those on screen are shared with their widgets, so the cache
// adds a margin behind the visible window, with the disk cache behind that.
//
// Main thread only, except that decodeImageFile's work runs on a worker.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/core/async/task.hpp"

namespace narvo::ui_kit {

// A shared reference to a decoded picture (GdkPixbuf is reference counted and thread-safe).
using PixbufRef = std::shared_ptr<GdkPixbuf>;
PixbufRef adoptPixbuf(GdkPixbuf* pixbuf);  // takes over one reference; null stays null

// The file decoded at `width` pixels, height in proportion (never wider than the picture
// itself). Fails with ImageDownloadError when the file is not a picture gdk-pixbuf can read.
core::Task<PixbufRef> decodeImageFile(std::filesystem::path file, int width);

class DecodedImageCache {
 public:
  // The process's cache.
  static DecodedImageCache& shared();

  void configure(std::size_t maxImages, std::size_t maxBytes);
  PixbufRef find(const std::string& key);
  void put(const std::string& key, PixbufRef image);
  void clear();

  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  void trim();
  struct Entry {
    std::string key;
    PixbufRef image;
    std::size_t bytes;
  };
  std::size_t maxImages_ = 1000;
  std::size_t maxBytes_ = 100u << 20;
  std::size_t bytes_ = 0;
  std::list<Entry> entries_;  // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

// The limits the bootstrap gives the decoded-image cache.
inline constexpr std::size_t kDecodedImageCacheImages = 900;
inline constexpr std::size_t kDecodedImageCacheBytes = std::size_t{600} << 20;  // 600 MiB
void configureImageCache(std::size_t maxImages, std::size_t maxBytes);

}  // namespace narvo::ui_kit
