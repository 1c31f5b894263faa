/*
 * Turns a row into JSON text appended to the caller's buffer, taking field names, already quoted
 * and followed by their colon, from a table indexed by key id.
 */
#include "app/core/cache/row_json_writer.hpp"

#include "app/core/catalogue/json_encoding.hpp"

namespace narvo::core {

const std::string& RowJsonWriter::encodedKey(RowKey key) {
  // Growing to key + 1 may leave gaps: meeting id 7 first leaves 0 to 6 empty. An encoded name
  // holds at least its colon, so empty can only mean not met yet.
  if (key >= keys_.size()) keys_.resize(key + 1);
  std::string& encoded = keys_[key];
  if (encoded.empty()) {
    appendJsonString(encoded, rowKeyName(key));
    encoded += ':';
  }
  return encoded;
}

void RowJsonWriter::appendRow(std::string& out, const CatalogueRows::Row& row) {
  out += '{';
  for (std::size_t i = 0; i < row.fieldCount(); ++i) {
    if (i) out += ',';
    out += encodedKey(row.keyAt(i));
    FieldValue v = row.valueAt(i);
    switch (v.kind()) {
      case FieldKind::null: out += "null"; break;
      case FieldKind::boolean: out += *v.asBool() ? "true" : "false"; break;
      case FieldKind::integer: appendJsonInt(out, *v.asInt()); break;
      case FieldKind::real: appendJsonDouble(out, *v.asDouble()); break;
      case FieldKind::text: appendJsonString(out, *v.asText()); break;
      case FieldKind::json: out += v.json(); break;
      case FieldKind::absent: out += "null"; break;
    }
  }
  out += '}';
}

}  // namespace narvo::core
