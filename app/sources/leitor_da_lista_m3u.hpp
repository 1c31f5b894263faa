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

#include "app/sources/catalogo_m3u.hpp"
#include "app/sources/m3u_functions.hpp"

namespace narvo::sources {

// Stream address schemes an entry may have; entries with any other are left out.
bool isPlayableScheme(std::string_view scheme) noexcept;

// One playlist entry. Its texts view the ListaM3uLida it came from; all are trimmed.
struct ItemDaListaM3u {
  std::string_view title;
  std::string_view url;  // resolved, never empty
  std::string_view tvgId;
  std::string_view logo;
  std::string_view group;
  std::string_view type;  // lower-cased
  double duration = -1;
};

// The entries of a list, packed: each text is an offset and a length into the playlist text
// or into the list's own buffer for texts that are no slice of it (resolved addresses,
// decoded names). Entries are handed out as ItemDaListaM3u views. Moving keeps them valid.
class EntradasDaListaM3u {
 public:
  explicit EntradasDaListaM3u(std::shared_ptr<const std::string> text = nullptr);

  std::size_t size() const noexcept { return packed_.size(); }
  bool empty() const noexcept { return packed_.empty(); }
  ItemDaListaM3u operator[](std::size_t i) const noexcept;
  void reserve(std::size_t n) { packed_.reserve(n); }
  // Texts outside the playlist text are copied in.
  void push_back(const ItemDaListaM3u& item);

  class iterator {
   public:
    using value_type = ItemDaListaM3u;
    using difference_type = std::ptrdiff_t;
    iterator(const EntradasDaListaM3u* list, std::size_t i) : list_(list), i_(i) {}
    ItemDaListaM3u operator*() const { return (*list_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    const EntradasDaListaM3u* list_;
    std::size_t i_;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, packed_.size()}; }

 private:
  static constexpr std::uint32_t kOwn = 0x80000000u;  // offset into own_, not into the text
  struct Packed {
    std::uint32_t offset[6];
    std::uint32_t length[6];
    double duration;
  };
  std::pair<std::uint32_t, std::uint32_t> place(std::string_view text);
  std::string_view at(std::uint32_t offset, std::uint32_t length) const noexcept;

  std::shared_ptr<const std::string> text_;
  std::string own_;
  std::vector<Packed> packed_;
};

struct ListaM3uLida {
  EntradasDaListaM3u items;
  std::optional<std::string> guideUrl;
  // Entries left out for their address scheme (file:, data:, ...), and the first such scheme.
  std::size_t droppedEntries = 0;
  std::string firstDroppedScheme;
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
class IdentifierSet {
 public:
  std::uint32_t claim(std::uint32_t hash);
  std::size_t size() const noexcept { return count_; }

 private:
  void rehash(std::size_t slots);
  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace narvo::sources
