#pragma once
// The M3U playlist reader: one streaming pass over the lines of the text (views into one
// buffer, no copy per line), then one pass over the entries that builds the CatalogoM3u.
// Ids come from fnv1a31 of each entry's key text, so they stay the same across reloads.
//
// Threads: pure computation on its own data; run it on any thread (a worker for big lists).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/content/catalogo_m3u.hpp"
#include "app/content/m3u_functions.hpp"

namespace narvo::content {

// Stream address schemes an entry may have; entries with any other are left out.
bool isPlayableScheme(std::string_view scheme) noexcept;

// Texts that are not plain slices of the playlist (resolved addresses, decoded names), kept at
// stable addresses so that views into them survive moves.
class TextArena {
 public:
  std::string_view keep(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
};

// One playlist entry. Its texts view the ListaM3uLida it belongs to; all are trimmed.
struct ItemDaListaM3u {
  std::string_view title;
  std::string_view url;  // resolved, never empty
  std::string_view tvgId;
  std::string_view logo;
  std::string_view group;
  std::string_view type;  // lower-cased
  double duration = -1;
};

struct ListaM3uLida {
  std::vector<ItemDaListaM3u> items;
  std::optional<std::string> guideUrl;
  // Entries left out for their address scheme (file:, data:, ...), and the first such scheme.
  std::size_t droppedEntries = 0;
  std::string firstDroppedScheme;

  // What the views point into. Moving the list keeps them valid.
  std::shared_ptr<const std::string> text;
  TextArena arena;
};

enum class TipoM3u { aoVivo, filme, episodio };

class LeitorDaListaM3u {
 public:
  // The playlist text (UTF-8) and its address as stored in the account.
  LeitorDaListaM3u(std::shared_ptr<const std::string> text, std::string playlistUrl)
      : text_(std::move(text)), playlistUrl_(std::move(playlistUrl)) {}
  LeitorDaListaM3u(std::string text, std::string playlistUrl)
      : LeitorDaListaM3u(std::make_shared<const std::string>(std::move(text)), std::move(playlistUrl)) {}

  // parse with the playlist address as base (none when it does not parse), then convert.
  CatalogoM3u run() &&;

  // The list shares the text (no copy), so its entries can view it.
  static ListaM3uLida parse(std::shared_ptr<const std::string> text, std::optional<std::string_view> base = std::nullopt);
  static ListaM3uLida parse(std::string text, std::optional<std::string_view> base = std::nullopt) {
    return parse(std::make_shared<const std::string>(std::move(text)), base);
  }
  static CatalogoM3u convert(const ListaM3uLida& list);
  static TipoM3u classify(const ItemDaListaM3u& item);
  // "#EXTM3U" or "#EXTINF" (any case) in the first 4,096 characters.
  static bool looksLikeM3u(std::string_view text) noexcept;

 private:
  std::shared_ptr<const std::string> text_;
  std::string playlistUrl_;
};

// The id sets of one conversion: an id is the hash, or the next free value after it
// (wrapping inside 31 bits, never 0).
class ConjuntoDeIds {
 public:
  std::uint32_t claim(std::uint32_t hash);
  std::size_t size() const noexcept { return count_; }

 private:
  void rehash(std::size_t slots);
  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace narvo::content
