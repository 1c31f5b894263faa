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
//
// Threads: a CatalogueRows is immutable once built and may be read from any thread at once
// (lists travel between the decoding worker and the main loop as shared_ptr<const ...>).
// A CatalogueRowsBuilder belongs to one thread at a time. The key functions are thread-safe.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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

enum class FieldKind : std::uint8_t { absent, null, boolean, integer, real, text, json };

namespace detail {
struct PackedField {
  std::uint32_t head;  // key in the low 24 bits, FieldKind in the high 8
  std::uint32_t a;     // text: offset; numbers: low word; boolean: 0 or 1
  std::uint32_t b;     // text: length; numbers: high word
};
static_assert(sizeof(PackedField) == 12);

// A growable array of trivially copyable T (large_block.hpp): large buffers grow by remapping
// pages instead of copying them, so building a list never holds two copies of it.
template <class T>
class PodBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodBuffer() = default;
  PodBuffer(PodBuffer&& o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_) {
    o.data_ = nullptr;
    o.size_ = o.capacity_ = 0;
  }
  PodBuffer& operator=(PodBuffer&& o) noexcept {
    if (this != &o) {
      release();
      data_ = o.data_;
      size_ = o.size_;
      capacity_ = o.capacity_;
      o.data_ = nullptr;
      o.size_ = o.capacity_ = 0;
    }
    return *this;
  }
  PodBuffer(const PodBuffer&) = delete;
  PodBuffer& operator=(const PodBuffer&) = delete;
  ~PodBuffer() { release(); }

  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  void reserve(std::size_t n);
  // Room for n more elements; returns where they go (commit them with grow).
  T* prepare(std::size_t n) {
    if (capacity_ - size_ < n) reserve(size_ + (n > size_ / 2 ? n : size_ / 2) + 16);
    return data_ + size_;
  }
  void grow(std::size_t n) noexcept { size_ += n; }
  void push(const T& v) {
    *prepare(1) = v;
    ++size_;
  }
  void truncate(std::size_t n) noexcept {
    if (n < size_) size_ = n;
  }
  void shrinkToFit();

 private:
  void release() noexcept;
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
}  // namespace detail

// One field value, viewing the list it came from (valid while that list lives).
class FieldValue {
 public:
  FieldValue() = default;
  FieldKind kind() const noexcept { return kind_; }
  bool isAbsent() const noexcept { return kind_ == FieldKind::absent; }
  bool isNull() const noexcept { return kind_ == FieldKind::null; }

  // Each reader answers only for its own kind (asDouble also for integers), else nullopt.
  std::optional<bool> asBool() const noexcept;
  std::optional<std::int64_t> asInt() const noexcept;
  std::optional<double> asDouble() const noexcept;
  std::optional<std::string_view> asText() const noexcept;
  // The compact JSON text of an array or object value; empty for other kinds.
  std::string_view json() const noexcept { return kind_ == FieldKind::json ? text_ : std::string_view(); }

  // Absent and null both give null; a JSON value is decoded (throws FormatError if it is not JSON).
  engine::EncodableValue toEncodable() const;

  static FieldValue fromPacked(const detail::PackedField& field, const char* text) noexcept;

 private:
  FieldKind kind_ = FieldKind::absent;
  std::int64_t int_ = 0;
  double real_ = 0;
  std::string_view text_;
};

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
  // How many lists this one reads (0: it holds its rows itself).
  std::size_t partCount() const noexcept { return parts_.size(); }

 private:
  friend class CatalogueRowsBuilder;
  static constexpr std::uint32_t kKeyMask = 0x00FFFFFF;
  Row partRow(std::size_t i) const noexcept;
  // A joined list holds no rows of its own, only its parts (each one holds its rows itself).
  std::vector<std::shared_ptr<const CatalogueRows>> parts_;
  std::vector<std::size_t> partEnds_;  // rows up to the end of each part
  detail::PodBuffer<char> text_;
  detail::PodBuffer<detail::PackedField> fields_;
  detail::PodBuffer<std::uint32_t> rowEnds_;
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
};

}  // namespace narvo::core
