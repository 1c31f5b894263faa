#pragma once
// One batch of a server account's raw catalogue rows into the row maps the catalogue keeps,
// each with the name of its category.
//
// It stands apart from the catalogue's own path on purpose: the catalogue decodes a reply once,
// straight into compact rows named as they are built (json_decoding.hpp with a RowNamer, called by
// parseCatalogResponse and parseWholeCatalog), while this call takes and gives general row maps,
// one batch at a time, for a caller that holds maps. Its "body" goes through the same decoder
// (parseJsonValue); the product has no caller of it.
#include "engine/encodable_value.hpp"

namespace narvo::core {

inline constexpr const char* kNoCategoryName = "Sem Categoria";

// argument: "categories" (required: category id -> name, both text), and either "items" (the
// rows, when it is a list) or "body" (their JSON text, read only when "items" is not a list).
// Returns new maps, one per map among the rows and in their order, each a copy of its row with
// "category_name" set to the name for the text form of its "category_id" (12 is looked up as
// "12"), or "Sem Categoria" when the row has none or the map does not know it. Elements that are
// not maps are dropped; anything but a list of rows gives an empty list. Nothing given is
// changed.
//
// Throws std::invalid_argument when "categories" is missing or not a map of texts, and
// FormatError when "body" has to be read and is not JSON. Synchronous; any thread.
engine::EncodableList parseCatalogRows(const engine::EncodableMap& argument);

}  // namespace narvo::core
