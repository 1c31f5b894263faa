/*
 * Decodes picture files in the background and keeps the results in a list ordered by use, with an
 * index from key to list node. find() and put() bring an entry to the front; put() and configure()
 * end in trim(), which drops from the back. entries_, index_ and bytes_ describe the same set and
 * must change together.
 */
#include "app/ui_kit/images/decoded_image_cache.hpp"

#include "app/core/async/worker_pool.hpp"
#include "app/core/platform/glib_handles.hpp"
#include "app/ui_kit/images/image_file_service.hpp"

namespace narvo::ui_kit {
namespace {

PixbufRef decodeNow(std::filesystem::path file, int width) {
  GError* error = nullptr;
  int fullWidth = 0;
  int fullHeight = 0;
  if (!gdk_pixbuf_get_file_info(file.c_str(), &fullWidth, &fullHeight) || fullWidth <= 0) {
    throw ImageDownloadError("arquivo não é uma imagem: " + file.filename().string());
  }
  // A zero or negative width means full size: for a file 800 wide, both 0 and 2000 give 800. The
  // height of -1 below lets the ratio decide.
  int target = width > 0 ? std::min(width, fullWidth) : fullWidth;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_scale(file.c_str(), target, -1, TRUE, &error);
  if (!pixbuf) {
    const core::GlibError owned(error);
    std::string message = owned ? owned->message : "falha ao decodificar";
    throw ImageDownloadError("imagem ilegível: " + message);
  }
  return adoptPixbuf(pixbuf);
}

std::size_t bytesOf(const PixbufRef& image) {
  return image ? static_cast<std::size_t>(gdk_pixbuf_get_byte_length(image.get())) : 0;
}

}  // namespace

PixbufRef adoptPixbuf(GdkPixbuf* pixbuf) {
  if (!pixbuf) return nullptr;
  // trim() reads the use count of this shared_ptr, so a holder must keep a copy of it; a bare
  // g_object_ref does not show there.
  return PixbufRef(pixbuf, [](GdkPixbuf* p) { g_object_unref(p); });
}

core::Task<PixbufRef> decodeImageFile(std::filesystem::path file, int width) {
  return core::runInBackground(decodeNow, std::move(file), width);
}

DecodedImageCache& DecodedImageCache::shared() {
  static DecodedImageCache cache;
  return cache;
}

void DecodedImageCache::configure(std::size_t maxImages, std::size_t maxBytes) {
  maxImages_ = maxImages;
  maxBytes_ = maxBytes;
  trim();
}

PixbufRef DecodedImageCache::find(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  // Splicing moves the node without copying it, so the iterator stored in index_ stays valid.
  entries_.splice(entries_.begin(), entries_, it->second);
  return it->second->image;
}

void DecodedImageCache::put(const std::string& key, PixbufRef image) {
  if (auto it = index_.find(key); it != index_.end()) {
    // The replaced picture's bytes leave the total before the new size is added.
    bytes_ -= it->second->bytes;
    entries_.erase(it->second);
    index_.erase(it);
  }
  std::size_t size = bytesOf(image);
  entries_.push_front(Entry{key, std::move(image), size});
  index_[key] = entries_.begin();
  bytes_ += size;
  trim();
}

void DecodedImageCache::clear() {
  entries_.clear();
  index_.clear();
  bytes_ = 0;
}

void DecodedImageCache::trim() {
  // A picture a widget still holds costs nothing more here (dropping it frees no memory), so
  // the limits count only the ones nobody else holds: those scrolled past or left behind.
  std::size_t livres = 0, bytesLivres = 0;
  // The cache's own reference is the one allowed here; a second means that someone else holds the
  // picture.
  for (const Entry& e : entries_)
    if (e.image.use_count() <= 1) ++livres, bytesLivres += e.bytes;
  for (auto it = entries_.end(); it != entries_.begin() && (livres > maxImages_ || bytesLivres > maxBytes_);) {
    --it;
    // Held pictures are passed over, so the list may stay longer than maxImages_.
    if (it->image.use_count() > 1) continue;
    --livres;
    bytesLivres -= it->bytes;
    bytes_ -= it->bytes;
    // The key lives inside the node, so the index entry goes first.
    index_.erase(it->key);
    it = entries_.erase(it);
  }
}

void configureImageCache(std::size_t maxImages, std::size_t maxBytes) {
  DecodedImageCache::shared().configure(maxImages, maxBytes);
}

}  // namespace narvo::ui_kit
