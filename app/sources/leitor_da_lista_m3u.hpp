#pragma once
// The M3U playlist reader: one streaming pass over the lines of the text (views into one
// buffer, no copy per line), then the entries are turned into the CatalogoM3u. Big lists are
// read in pieces cut after address lines, each read and turned into rows on its own thread;
// what depends on the order of the whole list (ids, category numbers, series, addresses) is
// done in order on one thread in between, so the result is the same however the list is cut.
// Ids come from fnv1a31 of each entry's key text, so they stay the same across reloads.
//
// Threads: pure computation on its own data; run it on any thread (a worker for big lists).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/sources/catalogo_m3u.hpp"
#include "app/sources/entradas_da_lista_m3u.hpp"
#include "app/sources/m3u_functions.hpp"

namespace narvo::sources {

// Stream address schemes an entry may have; entries with any other are left out.
bool isPlayableScheme(std::string_view scheme) noexcept;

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

  // read with the playlist address as base (none when it does not parse).
  CatalogoM3u run() &&;

  // The catalogue of convert(parse(text, base)), read in pieces of about pieceSize bytes on the
  // CPU pool and on the calling thread (any thread, a pool worker too).
  static constexpr std::size_t kPieceSize = std::size_t{2} << 20;
  static CatalogoM3u read(std::shared_ptr<const std::string> text, std::optional<std::string_view> base,
                          std::size_t pieceSize = kPieceSize);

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

}  // namespace narvo::sources
