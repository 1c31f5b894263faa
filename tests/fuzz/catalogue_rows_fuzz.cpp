// Catalogue rows and general JSON values: any text parses or throws FormatError; rows written
// by the cache's JSON writer read back equal, field by field, and their nested values decode.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/field_value.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/cache/row_json_writer.hpp"
#include "app/core/errors/format_error.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using namespace narvo::core;
using narvo::fuzz::check;

namespace {

std::string writeRows(const CatalogueRows& rows) {
  std::string out = "[";
  RowJsonWriter writer;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) out += ',';
    writer.appendRow(out, rows[i]);
  }
  return out + "]";
}

bool sameValue(const FieldValue& a, const FieldValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case FieldKind::real: {
      // Bit for bit, so -0.0 and 0.0 differ.
      double x = *a.asDouble(), y = *b.asDouble();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default:
      return a.asBool() == b.asBool() && a.asInt() == b.asInt() && a.asText() == b.asText() && a.json() == b.json();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view json = narvo::fuzz::text(data, size);
  try {
    CatalogueRows rows = parseCatalogueRows(json);
    const std::string written = writeRows(rows);
    CatalogueRows again = parseCatalogueRows(written);  // must not throw
    check(again.size() == rows.size(), "row count survives the writer", written);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      check(again[i].fieldCount() == rows[i].fieldCount(), "field count survives the writer", written);
      for (std::size_t f = 0; f < rows[i].fieldCount(); ++f) {
        check(again[i].keyAt(f) == rows[i].keyAt(f), "field names survive the writer", written);
        check(sameValue(again[i].valueAt(f), rows[i].valueAt(f)), "field values survive the writer", written);
        rows[i].valueAt(f).toEncodable();  // a nested value that was accepted decodes
      }
    }
    check(writeRows(again) == written, "writing again gives the same text", written);
  } catch (const FormatError&) {
  }
  try {
    narvo::engine::EncodableValue value = parseJsonValue(json);
    const std::string written = encodeJson(value);
    check(parseJsonValue(written) == value, "a general value survives the writer", written);
  } catch (const FormatError&) {
  }
  return 0;
}
