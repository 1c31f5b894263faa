#pragma once
// Building a catalogue list. Belongs to one thread at a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/field_value.hpp"

namespace narvo::core {

// One text field of every row set while the rows are built, from another field of the row (the
// catalogue's category name from the category id), so the rows never need a named copy. A row's
// `to` takes the place of the first such field it had (the others go), else comes last. Each
// text of `names` is kept once per list, every row that takes it pointing at it.
struct RowNamer {
  RowKey from = 0;  // the field read: the last one of the row, absent when it has none
  RowKey to = 0;
  std::vector<std::string> names;
  // The index in names for the value of `from`. Called on the decoding threads.
  std::function<std::size_t(const FieldValue& from)> nameOf;
};

// Builds a list row by row: beginRow, add… for each field, endRow; then finish. Rows may also
// be appended to an existing list by starting from it. Throws FormatError when the list would
// exceed 4 GiB of text or 4 Gi fields.
class CatalogueRowsBuilder {
 public:
  CatalogueRowsBuilder() = default;
  // A joined list is flattened first.
  explicit CatalogueRowsBuilder(CatalogueRows existing)
      : rows_(existing.partCount() ? existing.clone() : std::move(existing)) {}

  // Preallocate address space (pages are used as they fill), so that growing a big list
  // never copies it.
  void reserveText(std::size_t bytes) { rows_.text_.reserve(bytes); }
  void reserveFields(std::size_t fields) { rows_.fields_.reserve(fields); }
  void reserveRows(std::size_t rows) { rows_.rowEnds_.reserve(rows); }
  // The three reservations above for decoding jsonBytes of JSON text.
  void reserveForJson(std::size_t jsonBytes);

  void beginRow();
  void addNull(RowKey key) { addPacked(key, FieldKind::null, 0, 0); }
  void addBool(RowKey key, bool value) { addPacked(key, FieldKind::boolean, value ? 1 : 0, 0); }
  void addInt(RowKey key, std::int64_t value);
  void addDouble(RowKey key, double value);
  void addText(RowKey key, std::string_view text);
  // text must be compact JSON of an array or object; it is stored as given.
  void addJson(RowKey key, std::string_view text);
  void endRow();
  // endRow, the row's `namer.to` set first.
  void endRow(const RowNamer& namer);

  // Direct writing into the text buffer, for decoders that unescape in place: reserve room for
  // at most maxBytes, write, then commit the bytes written as a text or json field.
  char* textSpace(std::size_t maxBytes) { return rows_.text_.prepare(maxBytes); }
  void commitText(RowKey key, FieldKind kind, std::size_t bytes);

  // Appends a row of another list (not of the list being built: its buffers may move).
  void appendRow(const CatalogueRows::Row& row);

  std::size_t size() const noexcept { return rows_.size(); }
  // Drops what is unused at the end of the buffers.
  CatalogueRows finish() &&;

 private:
  void addPacked(RowKey key, FieldKind kind, std::uint32_t a, std::uint32_t b);
  CatalogueRows rows_;
  bool inRow_ = false;
  std::vector<std::uint32_t> nameText_;  // per name of the namer: its text offset + 1, 0 while unwritten
};

}  // namespace narvo::core
