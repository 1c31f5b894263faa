#pragma once
// Compact storage for catalogue lists: many thousands of flat JSON objects ("rows") as the
// servers send them (get_vod_streams, get_series, get_live_streams).
//
// A list keeps three buffers, whatever its size: the text of every string value, the fields of
// every row (12 bytes each) and where each row ends. Field names are interned process-wide, so
// a reader looks a field up by a RowKey it interned once ("name", "stream_id") rather than by
// text. Values are scalars; an array or object value is kept as its compact JSON text.
//
// A list may also be made of other lists, shared and read one after the other (joined): a list
// that arrives in chunks grows by one part per chunk, never by copying what it already holds.
// A joined list may read a stretch of rows of a part (rowsOf): a chunk of a decoded list shares
// the decoder's rows instead of copying them.
//
// Threads: a CatalogueRows is immutable once built and may be read from any thread at once
// (lists travel between the decoding worker and the main loop as shared_ptr<const ...>).
// A CatalogueRowsBuilder belongs to one thread at a time. The key functions are thread-safe.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/core/catalogue/field_value.hpp"
#include "app/core/catalogue/packed_field.hpp"
#include "app/core/catalogue/pod_buffer.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {

// A field name, interned for the life of the process.
using RowKey = std::uint32_t;

// The key for name, interning it on first use. Throws FormatError past 1,048,576 distinct names
// (a list whose rows each invent new names is not a catalogue).
RowKey internRowKey(std::string_view name);
// The key for name when it has been interned, without interning it.
std::optional<RowKey> findRowKey(std::string_view name);
// The name of an interned key; stays valid for the life of the process.
std::string_view rowKeyName(RowKey key);

class CatalogueRowsBuilder;

class CatalogueRows {
 public:
  // A view of one row; valid while the list lives.
  class Row {
   public:
    // The last field under key (JSON objects let a later duplicate win), or an absent value.
    FieldValue get(RowKey key) const noexcept;
    FieldValue get(std::string_view name) const;
    std::size_t fieldCount() const noexcept { return end_ - begin_; }
    // Fields in the order the row was built.
    RowKey keyAt(std::size_t i) const noexcept { return list_->fields_.data()[begin_ + i].head & kKeyMask; }
    FieldValue valueAt(std::size_t i) const noexcept {
      return FieldValue::fromPacked(list_->fields_.data()[begin_ + i], list_->text_.data());
    }
    // The row as a text-keyed map (later duplicates win).
    engine::EncodableValue toEncodable() const;

   private:
    friend class CatalogueRows;
    Row(const CatalogueRows* list, std::size_t begin, std::size_t end) : list_(list), begin_(begin), end_(end) {}
    const CatalogueRows* list_;
    std::size_t begin_;
    std::size_t end_;
  };

  CatalogueRows() = default;
  CatalogueRows(CatalogueRows&&) noexcept = default;
  CatalogueRows& operator=(CatalogueRows&&) noexcept = default;
  // Lists are large: copies are never implicit.
  CatalogueRows(const CatalogueRows&) = delete;
  CatalogueRows& operator=(const CatalogueRows&) = delete;

  std::size_t size() const noexcept { return parts_.empty() ? rowEnds_.size() : partEnds_.back(); }
  bool empty() const noexcept { return size() == 0; }
  // Unchecked.
  Row operator[](std::size_t i) const noexcept {
    if (!parts_.empty()) return partRow(i);
    return Row(this, i == 0 ? 0 : rowEnds_.data()[i - 1], rowEnds_.data()[i]);
  }
  // Throws std::out_of_range.
  Row at(std::size_t i) const;
  // The field `key` of row i; absent when the row has none.
  FieldValue value(std::size_t i, RowKey key) const noexcept { return (*this)[i].get(key); }

  // Bytes held by the three buffers (of every part).
  std::size_t memoryBytes() const noexcept;
  std::size_t fieldCount() const noexcept;

  // Every row as a map, for callers that want general values.
  engine::EncodableList toEncodable() const;
  // Builds a list from maps; throws FormatError for an item that is not a map. Lists, maps and
  // bytes inside a row are kept as JSON (bytes as an array of numbers).
  static CatalogueRows fromEncodable(const engine::EncodableList& rows);
  // A copy in one piece (a joined list is flattened).
  CatalogueRows clone() const;

  // The rows of every list in order, sharing the lists (a joined list contributes its parts, so
  // joining a list with one more chunk costs a pointer per part). Empty lists are skipped.
  static CatalogueRows joined(const std::vector<std::shared_ptr<const CatalogueRows>>& lists);
  // Rows [begin, end) of list (clamped to its size), sharing it.
  static CatalogueRows rowsOf(const std::shared_ptr<const CatalogueRows>& list, std::size_t begin, std::size_t end);
  // How many lists this one reads (0: it holds its rows itself).
  std::size_t partCount() const noexcept { return parts_.size(); }

 private:
  friend class CatalogueRowsBuilder;
  static constexpr std::uint32_t kKeyMask = 0x00FFFFFF;
  Row partRow(std::size_t i) const noexcept;
  // A joined list holds no rows of its own, only its parts (each one holds its rows itself).
  std::vector<std::shared_ptr<const CatalogueRows>> parts_;
  std::vector<std::size_t> partEnds_;   // rows up to the end of each part
  std::vector<std::size_t> partFirst_;  // the first row of each part that this list reads
  void addPart(const std::shared_ptr<const CatalogueRows>& part, std::size_t first, std::size_t count);
  detail::PodBuffer<char> text_;
  detail::PodBuffer<detail::PackedField> fields_;
  detail::PodBuffer<std::uint32_t> rowEnds_;
};

}  // namespace narvo::core
