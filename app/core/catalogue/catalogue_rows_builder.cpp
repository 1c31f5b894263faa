/*
 * Collects a catalogue list in three growing buffers: text bytes, packed fields, and the end of
 * each row as a count of fields. Values enter through addPacked, either as bits split over two
 * 32-bit halves or, for text and JSON, as an offset and length into the text buffer. A row counts
 * only once endRow has pushed its end, and inRow_ is what lets calls made out of order be refused.
 * finish trims the buffers and moves the list out.
 */
#include "app/core/catalogue/catalogue_rows_builder.hpp"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "app/core/errors/format_error.hpp"

namespace narvo::core {

namespace {
// Offsets, lengths and row ends are stored in 32 bits, so larger ones are refused rather than cut
// short.
constexpr std::size_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

// The low half goes to a and the high half to b, the order FieldValue::fromPacked joins them in:
// 4294967298 (2^32 + 2) gives a = 2 and b = 1.
void splitBits(std::uint64_t bits, std::uint32_t& a, std::uint32_t& b) {
  a = static_cast<std::uint32_t>(bits);
  b = static_cast<std::uint32_t>(bits >> 32);
}
}  // namespace

void CatalogueRowsBuilder::reserveForJson(std::size_t jsonBytes) {
  // A field takes at least 6 bytes of JSON ("k":0,), so fields never outgrow this; rows are a
  // guess (a buffer this large grows by remapping, not copying). Unused reservation is address
  // space only and finish() hands it back.
  reserveText(jsonBytes);
  reserveFields(jsonBytes / 6 + 16);
  reserveRows(jsonBytes / 64 + 16);
}

void CatalogueRowsBuilder::beginRow() {
  if (inRow_) throw std::logic_error("beginRow inside a row");
  inRow_ = true;
}

void CatalogueRowsBuilder::endRow() {
  if (!inRow_) throw std::logic_error("endRow outside a row");
  if (rows_.fields_.size() > kMaxOffset) throw FormatError("catalogue list too large");
  // An empty row repeats the end before it: rows of 3, 0 and 2 fields give ends 3, 3 and 5.
  rows_.rowEnds_.push(static_cast<std::uint32_t>(rows_.fields_.size()));
  inRow_ = false;
}

void CatalogueRowsBuilder::endRow(const RowNamer& namer) {
  if (!inRow_) throw std::logic_error("endRow outside a row");
  detail::PackedField* fields = rows_.fields_.data();
  const std::size_t begin = rows_.rowEnds_.size() ? rows_.rowEnds_.data()[rows_.rowEnds_.size() - 1] : 0;
  const std::size_t end = rows_.fields_.size();
  std::size_t from = end, place = end;
  for (std::size_t i = begin; i < end; ++i) {
    const RowKey key = fields[i].head & CatalogueRows::kKeyMask;
    if (key == namer.from) from = i;
    else if (key == namer.to && place == end) place = i;
  }
  const FieldValue id = from == end ? FieldValue() : FieldValue::fromPacked(fields[from], rows_.text_.data());
  // id may view the text buffer, so it is used before prepare below can move that buffer.
  const std::size_t index = namer.nameOf(id);
  if (index >= namer.names.size()) throw std::out_of_range("row name out of range");
  if (nameText_.size() < namer.names.size()) nameText_.resize(namer.names.size(), 0);
  const std::string& name = namer.names[index];
  // The offsets are kept by index, not by string, so one builder needs the same names in the same
  // order on every call. Storing offset + 1 leaves 0 free to mean unwritten, even for a name at
  // offset 0.
  if (nameText_[index] == 0) {
    const std::size_t offset = rows_.text_.size();
    if (offset + name.size() >= kMaxOffset) throw FormatError("catalogue list too large");
    char* at = rows_.text_.prepare(name.size());
    if (!name.empty()) std::memcpy(at, name.data(), name.size());
    rows_.text_.grow(name.size());
    nameText_[index] = static_cast<std::uint32_t>(offset + 1);
    fields = rows_.fields_.data();
  }
  const detail::PackedField named{namer.to | (static_cast<std::uint32_t>(FieldKind::text) << 24), nameText_[index] - 1,
                                  static_cast<std::uint32_t>(name.size())};
  if (place == end) {
    rows_.fields_.push(named);
  } else {
    fields[place] = named;
    std::size_t kept = place + 1;
    // Closes the gaps left by later duplicates: with fields to, x, to, y at 10 to 13, y moves to
    // 12 and the row is cut at 13.
    for (std::size_t i = place + 1; i < end; ++i)
      if ((fields[i].head & CatalogueRows::kKeyMask) != namer.to) fields[kept++] = fields[i];
    rows_.fields_.truncate(kept);
  }
  endRow();
}

void CatalogueRowsBuilder::addPacked(RowKey key, FieldKind kind, std::uint32_t a, std::uint32_t b) {
  if (!inRow_) throw std::logic_error("field outside a row");
  if (key > CatalogueRows::kKeyMask) throw std::out_of_range("row key out of range");
  // The kind sits above the 24 key bits: an integer (kind 3) under key 5 has the head 0x03000005.
  rows_.fields_.push({key | (static_cast<std::uint32_t>(kind) << 24), a, b});
}

void CatalogueRowsBuilder::addInt(RowKey key, std::int64_t value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::uint32_t a, b;
  splitBits(bits, a, b);
  addPacked(key, FieldKind::integer, a, b);
}

void CatalogueRowsBuilder::addDouble(RowKey key, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::uint32_t a, b;
  splitBits(bits, a, b);
  addPacked(key, FieldKind::real, a, b);
}

void CatalogueRowsBuilder::addText(RowKey key, std::string_view text) {
  char* at = textSpace(text.size());
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  commitText(key, FieldKind::text, text.size());
}

void CatalogueRowsBuilder::addJson(RowKey key, std::string_view text) {
  char* at = textSpace(text.size());
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  commitText(key, FieldKind::json, text.size());
}

void CatalogueRowsBuilder::commitText(RowKey key, FieldKind kind, std::size_t bytes) {
  std::size_t offset = rows_.text_.size();
  if (offset + bytes > kMaxOffset) throw FormatError("catalogue list too large");
  // Recorded before the text grows: if addPacked throws, the buffer keeps its size and the next
  // write reuses those bytes.
  addPacked(key, kind, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(bytes));
  rows_.text_.grow(bytes);
}

void CatalogueRowsBuilder::appendRow(const CatalogueRows::Row& row) {
  beginRow();
  for (std::size_t i = 0; i < row.fieldCount(); ++i) {
    RowKey key = row.keyAt(i);
    FieldValue v = row.valueAt(i);
    switch (v.kind()) {
      case FieldKind::null: addNull(key); break;
      case FieldKind::boolean: addBool(key, *v.asBool()); break;
      case FieldKind::integer: addInt(key, *v.asInt()); break;
      case FieldKind::real: addDouble(key, *v.asDouble()); break;
      case FieldKind::text: addText(key, *v.asText()); break;
      case FieldKind::json: addJson(key, v.json()); break;
      // An absent value is dropped, so the copy can have fewer fields than the source row.
      case FieldKind::absent: break;
    }
  }
  endRow();
}

CatalogueRows CatalogueRowsBuilder::finish() && {
  if (inRow_) throw std::logic_error("finish inside a row");
  rows_.text_.shrinkToFit();
  rows_.fields_.shrinkToFit();
  rows_.rowEnds_.shrinkToFit();
  return std::move(rows_);
}

}  // namespace narvo::core
