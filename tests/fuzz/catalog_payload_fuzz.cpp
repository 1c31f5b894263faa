// The tolerant catalogue decoder and its repair passes: any text decodes or fails with
// FormatError; the repairs leave valid JSON alone, reach their fixed point in one pass, and
// what the recovery saves is always a valid object.
#include <cstdint>
#include <memory>
#include <string>

#include "app/catalogue/catalogue_payload.hpp"
#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/catalogue/json_repair.hpp"
#include "app/core/errors/format_error.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using namespace narvo::catalogue;
using narvo::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the label: record recovery is for list replies only.
  const bool list = data[0] & 1;
  const std::string_view text = narvo::fuzz::text(data + 1, size - 1);

  const bool valid = !jsonErrorOffset(text).has_value();
  const std::string commas = removeTrailingCommas(text);
  const std::string escaped = escapeRawControlChars(text);
  if (valid) {
    check(commas == text, "trailing-comma removal leaves valid JSON alone", text);
    check(escaped == text, "control-character repair leaves valid JSON alone", text);
  }
  check(removeTrailingCommas(commas) == commas, "trailing-comma removal is done in one pass", text);
  check(escapeRawControlChars(escaped) == escaped, "control-character repair is done in one pass", text);
  for (const auto& object : extractObjectsByBraces(text))
    check(tryDecodeObject(object).has_value(), "a brace capture kept is an object", object);
  if (list)
    for (const auto& object : recoverNumRecords(text))
      check(tryDecodeObject(object).has_value(), "a recovered record is an object", object);

  try {
    CataloguePayload payload = decodeCatalogPayload(text, list ? "catálogo de filmes" : "categorias de filmes");
    check(payload.isRows() || !payload.value.isNull(), "a decoded payload is never null", text);
    if (auto rows = unwrapCatalogList(payload)) attachCategoryNames(*rows, {{"1", "Um"}});
    if (auto categories = extractCategoryRows(payload)) categoryNameMap(*categories);
  } catch (const narvo::core::FormatError&) {
  }
  // A list body as the client hands it over: decoded in place (and consumed) when clean.
  if (list) {
    CatalogBodyInput input;
    input.label = "catálogo de filmes";
    input.padded = std::make_shared<narvo::core::PaddedBytes>(text);
    try {
      parseCatalogBody(input);
    } catch (const narvo::core::FormatError&) {
    }
  }
  return 0;
}
