#pragma once
// From downloaded playlist bytes to the catalogue: gzip inside the body, the text encoding,
// the playlist check, the reader. Pure functions, any thread (big lists run on a worker).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/sources/catalogo_m3u.hpp"

namespace narvo::sources {

// Largest decompressed playlist, the download's own cap (150 MiB): past it a gzip body is
// refused (grandeDemais).
inline constexpr std::size_t kMaxDecodedPlaylistBytes = 157'286'400;
// Bytes from which decoding and reading leave the main loop.
inline constexpr std::size_t kBackgroundParseThreshold = 200'000;

// Bytes starting 1F 8B (and at least 3 long) gzip-decoded, streamed, with every member of a
// multi-member file; undecodable bytes come back unchanged. Throws ErroDaListaM3u
// (grandeDemais) as soon as the output passes maxDecoded, without storing what lies past it:
// memory stays within the decoded size, whatever the body claims.
std::string gunzipIfNeeded(std::string bytes, std::size_t maxDecoded = kMaxDecodedPlaylistBytes);
// The same on a view: nullopt when the bytes stay as they are.
std::optional<std::string> gunzipped(std::string_view bytes, std::size_t maxDecoded = kMaxDecodedPlaylistBytes);
bool looksGzipped(std::string_view bytes) noexcept;

// Strict UTF-8 when valid; else UTF-8 with each maximal bad subsequence as U+FFFD when that
// gives at most 2 U+FFFD; else Latin-1. Always valid UTF-8.
std::string decodePlaylistText(std::string bytes);
// The same on a view: nullopt when the bytes are valid UTF-8 already.
std::optional<std::string> decodedIfNotUtf8(std::string_view bytes);

// gunzip, decode, check (naoELista), read and convert, refuse an empty catalogue (vazia).
// Plain UTF-8 bytes are read in place, without a copy. Throws ErroDaListaM3u.
CatalogoM3u parsePlaylistBytes(std::shared_ptr<const std::string> bytes, std::string playlistUrl);

// Whether parsePlaylistBytes of these bytes belongs on a worker: compressed bodies and
// anything that can decode to kBackgroundParseThreshold characters or more.
bool parsesInBackground(std::string_view bytes) noexcept;

}  // namespace narvo::sources
