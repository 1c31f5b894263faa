#pragma once
// What the movie and series pages read from the server's "info" maps and the catalogue row:
// the value fall-backs, the trailer link, durations, name lists, and the titles shown under a
// page. A value counts as absent when the map or key is missing or the value is null; any other
// present value is read in its text form, and the next source is consulted only for an absent
// one (a present empty text stops the chain unless a rule asks for a non-empty text).
// Pure functions; any thread, except similarTitles (main loop: it reads items' lazy fields).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/content_item.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/field_value.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue {
class CatalogIndex;
}

namespace narvo::browse {

// The member `chave` of `mapa`; null when the map is none or the value is missing or null.
const engine::EncodableValue* valorPresente(const engine::EncodableMap* mapa, const std::string& chave);
// The text form of a present value (texts as they are, whole numbers in decimal, lists and maps
// in their debug form); none for null.
std::optional<std::string> textoDoValor(const engine::EncodableValue* valor);
// The text of the first present key in order; none when none is present.
std::optional<std::string> primeiroTexto(const engine::EncodableMap* mapa, std::initializer_list<const char*> chaves);
// The trimmed text form read as a whole number (sign and digits only).
std::optional<std::int64_t> inteiroDoValor(const engine::EncodableValue* valor);

// The first element of a non-empty list when its trimmed text is non-empty; else the trimmed
// text of a text value when non-empty; else none (also for numbers, maps and an absent value).
std::optional<std::string> firstNonEmptyText(const engine::EncodableValue* value);

// None: empty. A list: each element's "name" when it is a map, else the element, trimmed, empty
// ones dropped, in order. Anything else: its text split on ',', '/' and '|', trimmed, empty parts
// dropped.
std::vector<std::string> parseNameList(const engine::EncodableValue* value);
// The same for a catalogue row's field (a JSON list in the row is decoded first).
std::vector<std::string> parseNameList(const core::FieldValue& value);

// "duration_secs" above 0; else "episode_run_time" of the info, or of the row when absent in the
// info, above 0, as minutes; else "duration" as exactly three ':' parts (h:mm:ss, a part that
// is not a number counts 0) when above 0; else none. `info` and `raw` may each be null.
std::optional<std::chrono::seconds> parseDurationSeconds(const engine::EncodableMap* info,
                                                         const core::CatalogueRows::Row* raw);

// A YouTube link (youtube.com, www., m., youtu.be) that passes urlHttpSegura, unchanged; or a
// bare video id (6 to 32 of A-Z a-z 0-9 _ -) as its watch page; else none.
std::optional<std::string> trailerUrl(const engine::EncodableValue* value);

// The header of a details page, recomputed from the item and the info at each build.
struct ValoresDoCabecalho {
  std::optional<std::string> poster;
  std::optional<std::string> backdrop;
  std::vector<std::string> genres;
  std::optional<std::string> year;  // four characters, or ContentItem.year
  std::optional<double> rating;     // shown only above 0
  std::string director;
  std::string cast;
  std::optional<std::string> plot;  // none when empty
  std::optional<std::string> trailer;
  std::optional<std::chrono::seconds> duration;  // movies only
};
ValoresDoCabecalho valoresDoFilme(const catalogue::ContentItem& item, const engine::EncodableMap* info);
ValoresDoCabecalho valoresDaSerie(const catalogue::ContentItem& item, const engine::EncodableMap* info);

// At most this many similar titles.
inline constexpr std::size_t kMaxSimilarTitles = 24;

// The item's kind in catalogue order, other ids of the same category label with a poster and
// not `oculto` (a hidden adult category); all of them when 24 or fewer, else the 24 from the
// first id that sorts after the item's (byte order; from the start when none does), wrapping.
// One pass over the kind's list plus at most 24 picks.
std::vector<catalogue::ContentItem> similarTitles(const std::vector<catalogue::ContentItem>& kindItems,
                                                  const catalogue::ContentItem& item,
                                                  const std::function<bool(const catalogue::ContentItem&)>& oculto = {});
std::vector<catalogue::ContentItem> similarTitles(const catalogue::CatalogIndex& index, const catalogue::ContentItem& item,
                                                  const std::function<bool(const catalogue::ContentItem&)>& oculto = {});

}  // namespace narvo::browse
