#pragma once
// The lines of a playlist read into its entries, and where a big playlist may be cut so that each
// piece reads on its own thread. Pure computation on the caller's data.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "app/sources/leitor_da_lista_m3u.hpp"

namespace narvo::sources {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view lowerB) noexcept;
bool containsIgnoringAsciiCase(std::string_view text, std::string_view lowerNeedle) noexcept;

// Byte length of the UTF-8 character at text[at] (1 for a stray byte).
std::size_t characterLength(std::string_view text, std::size_t at) noexcept;

inline constexpr std::size_t kMaxM3uPieces = 64;

// Pieces of about pieceSize bytes (one for 0), at most kMaxM3uPieces.
std::size_t m3uPieceCount(std::size_t size, std::size_t pieceSize) noexcept;

// Where the text may be cut so that each piece reads alone: just after an address line with a
// scheme and "//" of its own. Such a line always ends the pending entry and group, so nothing
// of what came before it counts after it but whether a header was seen. Starts with 0, ends
// with all.size().
std::vector<std::size_t> m3uPieceCuts(std::string_view all, std::size_t pieces);

// The lines of all[begin, end) into out, whose entries view all; true when a header was seen.
bool readM3uPiece(std::string_view all, std::size_t begin, std::size_t end, std::optional<std::string_view> baseUri,
                  ListaM3uLida& out);

// The base addresses resolve against: only one with a scheme.
std::optional<std::string_view> usableM3uBase(std::optional<std::string_view> base);

}  // namespace narvo::sources
