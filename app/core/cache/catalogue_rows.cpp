/*
 * Keeps catalogue rows packed in three buffers: the text bytes, fixed-size fields and the field
 * count reached at the end of each row. Field names become numeric keys from a process-wide table
 * guarded by a mutex. The builder takes fields between beginRow and endRow, and finish() trims the
 * buffers and moves the list out. A joined list holds no fields itself but shares other lists as
 * parts and finds a row through their running totals. Values read from a row view text in its
 * list's buffer, so they must not outlive that list.
 */
#include "app/core/cache/catalogue_rows.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "app/core/cache/json_decoding.hpp"
#include "app/core/cache/json_encoding.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/platform/large_block.hpp"

namespace narvo::core {

namespace {

// Names are never removed, so this bounds the table. It also keeps each key within the low 24 bits
// of a packed field's head, below the kind.
constexpr std::size_t kMaxKeys = 1u << 20;

// A name's position in names is its key. The map's keys are views into those strings, so a stored
// name must never be changed or removed.
struct KeyTable {
  std::mutex mutex;
  std::deque<std::string> names;  // a deque never moves its elements
  std::unordered_map<std::string_view, RowKey> ids;
};

KeyTable& keyTable() {
  static KeyTable* table = new KeyTable();  // used by workers until exit
  return *table;
}

}  // namespace

// Lookup and insertion share one lock, so threads that intern the same new name get the same key.
RowKey internRowKey(std::string_view name) {
  KeyTable& t = keyTable();
  std::lock_guard lock(t.mutex);
  if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
  if (t.names.size() >= kMaxKeys) throw FormatError("too many distinct field names in catalogue rows");
  const std::string& stored = t.names.emplace_back(name);
  auto id = static_cast<RowKey>(t.names.size() - 1);
  t.ids.emplace(std::string_view(stored), id);
  return id;
}

// Does not add the name, so queries for unknown names cannot fill the table.
std::optional<RowKey> findRowKey(std::string_view name) {
  KeyTable& t = keyTable();
  std::lock_guard lock(t.mutex);
  if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
  return std::nullopt;
}

// The view stays valid after the lock is released, because stored names stay in place until exit.
std::string_view rowKeyName(RowKey key) {
  KeyTable& t = keyTable();
  std::lock_guard lock(t.mutex);
  if (key >= t.names.size()) throw std::out_of_range("unknown row key");
  return t.names[key];
}

namespace detail {

namespace {
// Advised whole (the block is a mapping of its own) so that growing can still remap it.
void adviseWholeBlock(void* data, std::size_t bytes) {
  // The result is ignored: the advice affects speed only, not the contents.
  if (bytes >= 4 * core::kHugePageBytes) ::madvise(data, core::detail::pageRounded(bytes), MADV_HUGEPAGE);
}
}  // namespace

template <class T>
void PodBuffer<T>::reserve(std::size_t n) {
  if (n <= capacity_) return;
  // Must precede every n * sizeof(T) below, which could wrap round and ask for too small a block.
  if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
  // A new big block starts on a huge-page boundary: otherwise its first megabytes, where a list
  // of a few thousand rows lives whole, would be small pages.
  if (!data_ && n * sizeof(T) >= 4 * core::kHugePageBytes)
    data_ = static_cast<T*>(core::hugePageAlignedBlock(n * sizeof(T)));
  else data_ = static_cast<T*>(resizeBlock(data_, capacity_ * sizeof(T), n * sizeof(T)));
  capacity_ = n;
  adviseWholeBlock(data_, n * sizeof(T));
}

template <class T>
void PodBuffer<T>::shrinkToFit() {
  if (size_ == capacity_) return;
  // An empty buffer is freed outright instead of being resized to 0 bytes.
  if (size_ == 0) {
    release();
    return;
  }
  try {
    data_ = static_cast<T*>(resizeBlock(data_, capacity_ * sizeof(T), size_ * sizeof(T)));
    capacity_ = size_;
  } catch (const std::bad_alloc&) {
    // Keeps the larger block.
  }
}

template <class T>
void PodBuffer<T>::release() noexcept {
  freeBlock(data_, capacity_ * sizeof(T));
  data_ = nullptr;
  size_ = capacity_ = 0;
}

// The templates are defined in this file, so an element type used elsewhere needs its own line
// here.
template class PodBuffer<char>;
template class PodBuffer<PackedField>;
template class PodBuffer<std::uint32_t>;

}  // namespace detail

// ---- FieldValue ----

FieldValue FieldValue::fromPacked(const detail::PackedField& field, const char* text) noexcept {
  FieldValue v;
  v.kind_ = static_cast<FieldKind>(field.head >> 24);
  switch (v.kind_) {
    case FieldKind::boolean:
      v.int_ = field.a;
      break;
    case FieldKind::integer: {
      // Low half in a, high half in b, as splitBits() left them: -1 is stored as 0xFFFFFFFF twice.
      std::uint64_t bits = (static_cast<std::uint64_t>(field.b) << 32) | field.a;
      std::memcpy(&v.int_, &bits, sizeof bits);
      break;
    }
    case FieldKind::real: {
      std::uint64_t bits = (static_cast<std::uint64_t>(field.b) << 32) | field.a;
      std::memcpy(&v.real_, &bits, sizeof bits);
      break;
    }
    case FieldKind::text:
    case FieldKind::json:
      // Here a is the offset into the list's text and b the length; the bytes are not copied.
      v.text_ = std::string_view(text + field.a, field.b);
      break;
    default:
      break;
  }
  return v;
}

std::optional<bool> FieldValue::asBool() const noexcept {
  if (kind_ != FieldKind::boolean) return std::nullopt;
  return int_ != 0;
}
std::optional<std::int64_t> FieldValue::asInt() const noexcept {
  if (kind_ != FieldKind::integer) return std::nullopt;
  return int_;
}
std::optional<double> FieldValue::asDouble() const noexcept {
  if (kind_ == FieldKind::real) return real_;
  // Integers are accepted too; beyond 2^53 the result may be rounded.
  if (kind_ == FieldKind::integer) return static_cast<double>(int_);
  return std::nullopt;
}
std::optional<std::string_view> FieldValue::asText() const noexcept {
  if (kind_ != FieldKind::text) return std::nullopt;
  return text_;
}

engine::EncodableValue FieldValue::toEncodable() const {
  switch (kind_) {
    case FieldKind::boolean: return engine::EncodableValue(int_ != 0);
    case FieldKind::integer: return engine::EncodableValue(static_cast<long long>(int_));
    case FieldKind::real: return engine::EncodableValue(real_);
    case FieldKind::text: return engine::EncodableValue(std::string(text_));
    // Decoded anew at each call; nothing keeps the result.
    case FieldKind::json: return parseJsonValue(text_);
    default: return engine::EncodableValue();
  }
}

// ---- CatalogueRows ----

FieldValue CatalogueRows::Row::get(RowKey key) const noexcept {
  const detail::PackedField* fields = list_->fields_.data();
  // Searched from the end so that the last of several fields with the same key wins, as
  // insert_or_assign does in toEncodable(): after 1 and then 2 under one key, both give 2.
  for (std::size_t i = end_; i > begin_; --i) {
    if ((fields[i - 1].head & kKeyMask) == key) return FieldValue::fromPacked(fields[i - 1], list_->text_.data());
  }
  return {};
}

FieldValue CatalogueRows::Row::get(std::string_view name) const {
  auto key = findRowKey(name);
  // A name without a key was never interned, so no row can hold it.
  return key ? get(*key) : FieldValue();
}

engine::EncodableValue CatalogueRows::Row::toEncodable() const {
  engine::EncodableMap map;
  for (std::size_t i = 0; i < fieldCount(); ++i) {
    map.insert_or_assign(std::string(rowKeyName(keyAt(i))), valueAt(i).toEncodable());
  }
  return engine::EncodableValue(std::move(map));
}

CatalogueRows::Row CatalogueRows::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("catalogue row index out of range");
  return (*this)[i];
}

CatalogueRows::Row CatalogueRows::partRow(std::size_t i) const noexcept {
  // Finds the first part whose end lies above i. With ends 3 and 5, row 3 is in part 1, at index 3
  // - 3 = 0. The caller must keep i below size().
  auto at = std::upper_bound(partEnds_.begin(), partEnds_.end(), i);
  const std::size_t p = static_cast<std::size_t>(at - partEnds_.begin());
  return (*parts_[p])[i - (p == 0 ? 0 : partEnds_[p - 1])];
}

std::size_t CatalogueRows::memoryBytes() const noexcept {
  std::size_t bytes = text_.capacity() + fields_.capacity() * sizeof(detail::PackedField) +
                      rowEnds_.capacity() * sizeof(std::uint32_t);
  // A part shared by several joined lists is counted in full by each of them.
  for (const auto& part : parts_) bytes += part->memoryBytes();
  return bytes;
}

std::size_t CatalogueRows::fieldCount() const noexcept {
  std::size_t count = fields_.size();
  for (const auto& part : parts_) count += part->fieldCount();
  return count;
}

CatalogueRows CatalogueRows::joined(const std::vector<std::shared_ptr<const CatalogueRows>>& lists) {
  CatalogueRows out;
  std::size_t total = 0;
  auto add = [&](const std::shared_ptr<const CatalogueRows>& part) {
    // Without empty parts the ends strictly increase and every part found has a row to give.
    if (!part || part->empty()) return;
    out.parts_.push_back(part);
    out.partEnds_.push_back(total += part->size());
  };
  std::size_t count = 0;
  // An upper bound for the reservation only: a null or empty list counts as 1 here but adds no
  // part.
  for (const auto& list : lists) count += list && list->partCount() ? list->partCount() : 1;
  out.parts_.reserve(count);
  out.partEnds_.reserve(count);
  for (const auto& list : lists) {
    if (list && list->partCount()) {
      // Takes the parts of a joined list rather than the list itself, so parts stay one level
      // deep.
      for (const auto& part : list->parts_) add(part);
    } else {
      add(list);
    }
  }
  return out;
}

engine::EncodableList CatalogueRows::toEncodable() const {
  engine::EncodableList out;
  out.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) out.push_back((*this)[i].toEncodable());
  return out;
}

CatalogueRows CatalogueRows::fromEncodable(const engine::EncodableList& rows) {
  CatalogueRowsBuilder builder;
  for (const auto& item : rows) {
    // One bad item discards the whole list, including rows already built.
    if (!item.is<engine::EncodableMap>()) throw FormatError("catalogue row is not a map");
    builder.beginRow();
    for (const auto& [name, value] : item.asMap()) {
      RowKey key = internRowKey(name);
      if (value.isNull()) builder.addNull(key);
      else if (value.is<bool>()) builder.addBool(key, value.asBool());
      else if (value.is<std::int64_t>()) builder.addInt(key, value.asInt());
      else if (value.is<double>()) builder.addDouble(key, std::get<double>(value));
      else if (value.is<std::string>()) builder.addText(key, value.asString());
      else builder.addJson(key, encodeJson(value));
    }
    builder.endRow();
  }
  return std::move(builder).finish();
}

CatalogueRows CatalogueRows::clone() const {
  // A joined list is flattened: the copy has buffers of its own and no parts.
  if (!parts_.empty()) {
    CatalogueRowsBuilder builder;
    std::size_t text = 0, fields = 0;
    for (const auto& part : parts_) {
      text += part->text_.size();
      fields += part->fields_.size();
    }
    builder.reserveText(text);
    builder.reserveFields(fields);
    builder.reserveRows(size());
    for (std::size_t i = 0; i < size(); ++i) builder.appendRow((*this)[i]);
    return std::move(builder).finish();
  }
  CatalogueRows copy;
  // Row ends and text offsets are positions, not pointers, so the bytes can be copied as they are.
  copy.text_.reserve(text_.size());
  if (text_.size()) std::memcpy(copy.text_.prepare(text_.size()), text_.data(), text_.size());
  copy.text_.grow(text_.size());
  copy.fields_.reserve(fields_.size());
  if (fields_.size())
    std::memcpy(copy.fields_.prepare(fields_.size()), fields_.data(), fields_.size() * sizeof(detail::PackedField));
  copy.fields_.grow(fields_.size());
  copy.rowEnds_.reserve(rowEnds_.size());
  if (rowEnds_.size())
    std::memcpy(copy.rowEnds_.prepare(rowEnds_.size()), rowEnds_.data(), rowEnds_.size() * sizeof(std::uint32_t));
  copy.rowEnds_.grow(rowEnds_.size());
  return copy;
}

// ---- CatalogueRowsBuilder ----

namespace {
// Offsets, lengths and row ends are stored in 32 bits.
constexpr std::size_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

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
  // Only the end is kept: rows of 2, 0 and 3 fields give 2, 2 and 5.
  rows_.rowEnds_.push(static_cast<std::uint32_t>(rows_.fields_.size()));
  inRow_ = false;
}

void CatalogueRowsBuilder::addPacked(RowKey key, FieldKind kind, std::uint32_t a, std::uint32_t b) {
  if (!inRow_) throw std::logic_error("field outside a row");
  // A larger key would spill into the kind bits.
  if (key > CatalogueRows::kKeyMask) throw std::out_of_range("row key out of range");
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
  // The size grows last, so if addPacked throws, the text written so far is simply not counted.
  // With 10 bytes stored, a text of 5 gets a = 10 and b = 5.
  addPacked(key, kind, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(bytes));
  rows_.text_.grow(bytes);
}

void CatalogueRowsBuilder::appendRow(const CatalogueRows::Row& row) {
  beginRow();
  for (std::size_t i = 0; i < row.fieldCount(); ++i) {
    RowKey key = row.keyAt(i);
    // Text is copied into this builder's buffer with a new offset; keys are process-wide and carry
    // over unchanged.
    FieldValue v = row.valueAt(i);
    switch (v.kind()) {
      case FieldKind::null: addNull(key); break;
      case FieldKind::boolean: addBool(key, *v.asBool()); break;
      case FieldKind::integer: addInt(key, *v.asInt()); break;
      case FieldKind::real: addDouble(key, *v.asDouble()); break;
      case FieldKind::text: addText(key, *v.asText()); break;
      case FieldKind::json: addJson(key, v.json()); break;
      case FieldKind::absent: break;
    }
  }
  endRow();
}

CatalogueRows CatalogueRowsBuilder::finish() && {
  // Fields of an open row would have no row end covering them.
  if (inRow_) throw std::logic_error("finish inside a row");
  rows_.text_.shrinkToFit();
  rows_.fields_.shrinkToFit();
  rows_.rowEnds_.shrinkToFit();
  return std::move(rows_);
}

}  // namespace narvo::core
